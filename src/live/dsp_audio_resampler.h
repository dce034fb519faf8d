// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays the emulated DSP program at the sound device's rate: pulls blocks at
// the converter rate (6 to 48 kHz) and converts them with libsoxr's high
// quality filter (minimum phase, for little delay), so that nothing of the
// converter-rate images reaches the device. At equal rates the blocks pass
// unchanged. One block is where handoffs to the real-time side take effect.
#include "core/dsp/dsp_input_fifo.h"
#include "core/dsp/dsp_realtime.h"

#include <array>
#include <cstddef>

struct soxr; // libsoxr's converter, kept out of the header

namespace kymata {

// Stereo frames at the converter rate, a block at a time.
class DspBlockSource {
public:
    static constexpr int kBlock = 128;
    virtual ~DspBlockSource() = default;
    // The rate the blocks are at now.
    virtual double rate() const = 0;
    // Fills kBlock interleaved stereo frames.
    virtual void next(float* block) = 0;
};

class DspAudioResampler {
public:
    DspAudioResampler() = default;
    ~DspAudioResampler();
    DspAudioResampler(const DspAudioResampler&) = delete;
    DspAudioResampler& operator=(const DspAudioResampler&) = delete;

    // Renders frames stereo frames (interleaved) at outRate into out, from the
    // program's blocks; input, when given, supplies the converter input at
    // the converter rate.
    void Render(DspRealtime& dsp, float* out, int frames, double outRate,
                DspInputFifo* input = nullptr);
    // The same from any source of blocks. A change of either rate starts the
    // conversion afresh (the only time it allocates).
    void Render(DspBlockSource& source, float* out, int frames, double outRate);

private:
    static std::size_t Supply(void* self, const void** data, std::size_t requested);
    void Prepare(double inRate, double outRate);
    void Copy(DspBlockSource& source, float* out, int frames);

    soxr* soxr_ = nullptr;
    double inRate_ = 0.0;
    double outRate_ = 0.0;
    bool failed_ = false;              // soxr refused the rates: silence
    DspBlockSource* source_ = nullptr; // during Render
    std::array<float, 2 * DspBlockSource::kBlock> block_{};
    int blockPos_ = DspBlockSource::kBlock; // next unread frame of block_
};

} // namespace kymata
