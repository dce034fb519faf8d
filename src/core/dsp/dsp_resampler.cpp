#include "dsp/dsp_resampler.h"

namespace kymata {

void DspResampler::NextSource(DspRealtime& dsp) {
    if (blockPos_ >= kBlock) {
        dsp.Process(nullptr, block_.data(), kBlock);
        blockPos_ = 0;
    }
    prev_[0] = cur_[0];
    prev_[1] = cur_[1];
    cur_[0] = block_[static_cast<std::size_t>(2 * blockPos_)];
    cur_[1] = block_[static_cast<std::size_t>(2 * blockPos_ + 1)];
    ++blockPos_;
}

void DspResampler::Render(DspRealtime& dsp, float* out, int frames, double outRate) {
    double step = outRate > 0 ? dsp.converterRate() / outRate : 1.0;
    for (int i = 0; i < frames; ++i) {
        while (t_ >= 1.0) {
            NextSource(dsp);
            t_ -= 1.0;
        }
        auto f = static_cast<float>(t_);
        out[2 * i] = prev_[0] + (cur_[0] - prev_[0]) * f;
        out[2 * i + 1] = prev_[1] + (cur_[1] - prev_[1]) * f;
        t_ += step;
    }
}

} // namespace kymata
