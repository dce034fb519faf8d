/*
 * Converts between two rates by linear interpolation. Render moves a fractional position through
 * the source frames, and NextSource renders a new block through DspRealtime, draining the input
 * FIFO by the same amount, once the last block is used up. Position, frame pair and block persist
 * between calls, so successive Render calls join up.
 */
#include "core/dsp/dsp_resampler.h"

namespace kymata {

void DspInputFifo::Push(const float* frames, int count) {
    for (int i = 0; i < count; ++i) {
        // Dropping the oldest frame before the write keeps size_ within kCapacity.
        if (size_ == kCapacity) {
            head_ = (head_ + 1) % kCapacity;
            --size_;
        }
        int at = (head_ + size_) % kCapacity;
        data_[static_cast<std::size_t>(2 * at)] = frames[2 * i];
        data_[static_cast<std::size_t>(2 * at + 1)] = frames[2 * i + 1];
        ++size_;
    }
}

void DspInputFifo::Pop(float* frames, int count) {
    for (int i = 0; i < count; ++i) {
        if (size_ == 0) {
            frames[2 * i] = frames[2 * i + 1] = 0.0f;
            continue;
        }
        frames[2 * i] = data_[static_cast<std::size_t>(2 * head_)];
        frames[2 * i + 1] = data_[static_cast<std::size_t>(2 * head_ + 1)];
        head_ = (head_ + 1) % kCapacity;
        --size_;
    }
}

void DspResampler::NextSource(DspRealtime& dsp, DspInputFifo* input) {
    if (blockPos_ >= kBlock) {
        if (input) {
            input->Pop(in_.data(), kBlock);
            dsp.Process(in_.data(), block_.data(), kBlock);
        } else {
            dsp.Process(nullptr, block_.data(), kBlock);
        }
        blockPos_ = 0;
    }
    prev_[0] = cur_[0];
    prev_[1] = cur_[1];
    cur_[0] = block_[static_cast<std::size_t>(2 * blockPos_)];
    cur_[1] = block_[static_cast<std::size_t>(2 * blockPos_ + 1)];
    ++blockPos_;
}

void DspResampler::Render(DspRealtime& dsp, float* out, int frames, double outRate,
                          DspInputFifo* input) {
    // From 24000 Hz to 48000 Hz the step is 0.5, so each source frame spans two output frames.
    double step = outRate > 0 ? dsp.converterRate() / outRate : 1.0;
    for (int i = 0; i < frames; ++i) {
        // A step above 1 can pass several source frames per output frame, hence a loop.
        while (t_ >= 1.0) {
            NextSource(dsp, input);
            t_ -= 1.0;
        }
        auto f = static_cast<float>(t_);
        out[2 * i] = prev_[0] + (cur_[0] - prev_[0]) * f;
        out[2 * i + 1] = prev_[1] + (cur_[1] - prev_[1]) * f;
        t_ += step;
    }
}

} // namespace kymata
