#pragma once
// Plays the emulated DSP program at the sound device's rate: pulls blocks at
// the converter rate from DspRealtime and interpolates linearly between them.
// One block is where handoffs to the real-time side take effect.
#include "core/dsp/dsp_realtime.h"

#include <array>

namespace kymata {

// The converter input waiting for the DSP program: stereo frames at the
// converter rate, written and read on the audio thread. Bounded: when the
// input runs ahead the oldest frames go, when it lags the program hears
// silence.
class DspInputFifo {
public:
    static constexpr int kCapacity = 8192; // frames

    void Push(const float* frames, int count);
    // Fills count frames, with zeros where nothing is waiting.
    void Pop(float* frames, int count);
    int size() const { return size_; }
    void Clear() { size_ = 0; }

private:
    std::array<float, 2 * kCapacity> data_{};
    int head_ = 0; // oldest frame
    int size_ = 0;
};

class DspResampler {
public:
    static constexpr int kBlock = 128;

    // Renders frames stereo frames (interleaved) at outRate into out. input,
    // when given, supplies the converter input at the converter rate.
    void Render(DspRealtime& dsp, float* out, int frames, double outRate,
                DspInputFifo* input = nullptr);

private:
    void NextSource(DspRealtime& dsp, DspInputFifo* input);

    std::array<float, 2 * kBlock> block_{};
    std::array<float, 2 * kBlock> in_{};
    int blockPos_ = kBlock; // next unread frame in block_
    float prev_[2] = {0, 0};
    float cur_[2] = {0, 0};
    double t_ = 1.0; // position between prev_ and cur_
};

} // namespace kymata
