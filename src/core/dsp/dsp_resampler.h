#pragma once
// Plays the emulated DSP program at the sound device's rate: pulls blocks at
// the converter rate from DspRealtime and interpolates linearly between them.
// One block is where handoffs to the real-time side take effect.
#include "dsp/dsp_realtime.h"

#include <array>

namespace kymata {

class DspResampler {
public:
    static constexpr int kBlock = 128;

    // Renders frames stereo frames (interleaved) at outRate into out.
    void Render(DspRealtime& dsp, float* out, int frames, double outRate);

private:
    void NextSource(DspRealtime& dsp);

    std::array<float, 2 * kBlock> block_{};
    int blockPos_ = kBlock; // next unread frame in block_
    float prev_[2] = {0, 0};
    float cur_[2] = {0, 0};
    double t_ = 1.0; // position between prev_ and cur_
};

} // namespace kymata
