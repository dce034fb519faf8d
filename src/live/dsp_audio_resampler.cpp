// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/dsp_audio_resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cstring>

namespace kymata {

namespace {

// The running program, with the converter input it hears.
class ProgramSource final : public DspBlockSource {
public:
    // Holds references only, so dsp and input must outlive this object; Render builds it on the
    // stack for one call.
    ProgramSource(DspRealtime& dsp, DspInputFifo* input) : dsp_(dsp), input_(input) {}
    double rate() const override { return dsp_.converterRate(); }
    // Hands the program one block of 128 stereo frames, or a null input pointer when there is no
    // input fifo.
    void next(float* block) override {
        if (input_) {
            input_->pop(in_.data(), kBlock);
            dsp_.process(in_.data(), block, kBlock);
        } else {
            dsp_.process(nullptr, block, kBlock);
        }
    }

private:
    DspRealtime& dsp_;
    DspInputFifo* input_;
    std::array<float, 2 * kBlock> in_{};
};

} // namespace

DspAudioResampler::~DspAudioResampler() {
    if (soxr_) soxr_delete(soxr_);
}

// The wrapper lives only for this call. Unread frames of the last block stay in block_, so the
// next call goes on where this one stopped.
void DspAudioResampler::Render(DspRealtime& dsp, float* out, int frames, double outRate,
                               DspInputFifo* input) {
    ProgramSource source(dsp, input);
    Render(source, out, frames, outRate);
}

void DspAudioResampler::Render(DspBlockSource& source, float* out, int frames, double outRate) {
    const double inRate = source.rate();
    // Written as a negation so that a NaN outRate also takes the plain copy instead of reaching
    // soxr.
    if (!(outRate > 0.0) || inRate == outRate) {
        Copy(source, out, frames);
        return;
    }
    Prepare(inRate, outRate);
    // A failure lasts until one of the rates changes, since Prepare does not try the same pair
    // again.
    if (failed_) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    // Supply reads source_ from inside soxr_output, so it is set just before the loop and dropped
    // after it; a ProgramSource is gone once the call returns.
    source_ = &source;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(frames)) {
        const std::size_t got =
            soxr_output(soxr_, out + 2 * done, static_cast<std::size_t>(frames) - done);
        if (got == 0) break; // cannot happen while the source never ends
        done += got;
    }
    source_ = nullptr;
    std::fill(out + 2 * done, out + 2 * frames, 0.0f);
}

// The position carries over between calls. With blockPos_ at 100, a request for 64 frames takes
// the last 28 of this block, fetches the next and leaves blockPos_ at 36.
void DspAudioResampler::Copy(DspBlockSource& source, float* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        if (blockPos_ >= DspBlockSource::kBlock) {
            source.next(block_.data());
            blockPos_ = 0;
        }
        out[2 * i] = block_[static_cast<std::size_t>(2 * blockPos_)];
        out[2 * i + 1] = block_[static_cast<std::size_t>(2 * blockPos_ + 1)];
        ++blockPos_;
    }
}

void DspAudioResampler::Prepare(double inRate, double outRate) {
    if (inRate == inRate_ && outRate == outRate_) return;
    if (soxr_) soxr_delete(soxr_);
    soxr_ = nullptr;
    // Noted before the converter is made, so a refused pair is not tried again on each call.
    inRate_ = inRate;
    outRate_ = outRate;
    // What is left of the current block is at the old rate; marking it read makes Supply fetch a
    // fresh one.
    blockPos_ = DspBlockSource::kBlock;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // Minimum phase: the filter's delay stays a few milliseconds, so faders
    // and clicks are heard at once.
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_MINIMUM_PHASE);
    // One thread: the conversion runs on the caller's thread.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(inRate, outRate, 2, &error, &io, &quality, &runtime);
    if (!error && soxr_)
        error = soxr_set_input_fn(soxr_, &DspAudioResampler::Supply, this, DspBlockSource::kBlock);
    failed_ = error != nullptr || soxr_ == nullptr;
}

// soxr asks for input as it needs it: what is left of the current block, or
// the next block of the source.
std::size_t DspAudioResampler::Supply(void* self, const void** data, std::size_t requested) {
    auto* r = static_cast<DspAudioResampler*>(self);
    if (r->blockPos_ >= DspBlockSource::kBlock) {
        r->source_->next(r->block_.data());
        r->blockPos_ = 0;
    }
    // Counts are in frames, while the pointer moves two floats a frame. The count stays above zero
    // for any request above zero, because soxr takes an empty supply as the end of the input.
    const int n = std::min(DspBlockSource::kBlock - r->blockPos_, static_cast<int>(requested));
    *data = r->block_.data() + 2 * r->blockPos_;
    r->blockPos_ += n;
    return static_cast<std::size_t>(n);
}

} // namespace kymata
