// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated DSP board's sound for a live output: the running program's
// blocks at the converter rate, brought to the output's rate by the
// resampler, on the output's audio thread. The converter input, captured on
// a thread of its own, comes in through a lock-free queue.
#include "core/dsp/dsp_input_fifo.h"
#include "core/dsp/dsp_realtime.h"
#include "core/realtime/spsc_queue.h"
#include "live/audio_renderer.h"
#include "live/dsp_audio_resampler.h"

#include <array>
#include <atomic>

namespace kymata {

class DspLiveRenderer final : public AudioRenderer {
public:
    // The most frames asked for at once (an output splits larger requests).
    static constexpr int kMaxFrames = 4096;

    // dsp must outlive the renderer.
    explicit DspLiveRenderer(DspRealtime& dsp) : dsp_(dsp) {}

    // Before the output starts: the rate it plays at.
    void setOutputRate(double rate) { outputRate_ = rate; }

    // --- the capture thread (one producer) ---------------------------------
    // Converter input frames at the converter rate (interleaved stereo, full
    // scale +-1). Frames that find the queue full are dropped.
    void pushInput(const float* frames, int count);
    // Whether captured input is handed to the program (else it hears silence).
    void setInputOpen(bool open) { inputOpen_.store(open, std::memory_order_relaxed); }

    // --- audio thread -----------------------------------------------------------
    void render(float* left, float* right, int frames, std::int64_t timeNs) override;

private:
    struct Frame {
        float left = 0.0f;
        float right = 0.0f;
    };

    DspRealtime& dsp_;
    double outputRate_ = 48000.0;
    DspAudioResampler resampler_;
    DspInputFifo input_; // audio thread's
    SpscQueue<Frame, 16384> captured_;
    std::atomic<bool> inputOpen_{false};
    std::array<float, 2 * kMaxFrames> interleaved_{};
    std::array<float, 2 * 256> moved_{};
};

} // namespace kymata
