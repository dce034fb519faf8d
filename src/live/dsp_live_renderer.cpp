// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/dsp_live_renderer.h"

#include <algorithm>

namespace kymata {

// Stops at the first frame that does not fit, so the rest of this call's frames are dropped and
// what was queued stays in one unbroken run.
void DspLiveRenderer::pushInput(const float* frames, int count) {
    for (int i = 0; i < count; ++i)
        if (!captured_.push({frames[2 * i], frames[2 * i + 1]})) return;
}

void DspLiveRenderer::render(float* left, float* right, int frames, std::int64_t) {
    // What the capture thread sent since the last block joins the program's
    // input, a few hundred frames at a time.
    Frame f;
    int n = 0;
    while (captured_.pop(f)) {
        moved_[static_cast<std::size_t>(2 * n)] = f.left;
        moved_[static_cast<std::size_t>(2 * n + 1)] = f.right;
        // moved_ holds 256 frames: 600 waiting frames go over as 256, 256 and, after the loop, 88.
        if (++n == static_cast<int>(moved_.size() / 2)) {
            input_.push(moved_.data(), n);
            n = 0;
        }
    }
    if (n > 0) input_.push(moved_.data(), n);
    const bool input = inputOpen_.load(std::memory_order_relaxed);
    // The queue is drained even while the input is closed, then thrown away here, so opening it
    // later does not play old sound.
    if (!input) input_.clear();
    // A request for 10000 frames is rendered as 4096, 4096 and 1808, which keeps each part within
    // interleaved_.
    for (int done = 0; done < frames;) {
        const int part = std::min(frames - done, kMaxFrames);
        resampler_.Render(dsp_, interleaved_.data(), part, outputRate_, input ? &input_ : nullptr);
        for (int i = 0; i < part; ++i) {
            left[done + i] = interleaved_[static_cast<std::size_t>(2 * i)];
            right[done + i] = interleaved_[static_cast<std::size_t>(2 * i + 1)];
        }
        done += part;
    }
}

} // namespace kymata
