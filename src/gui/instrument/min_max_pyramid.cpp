// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/min_max_pyramid.h"

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

// Summarises a channel as minimum and maximum pairs over blocks of doubling size, and answers
// range queries from them. The constructor fills level 0 from the samples, then pairs blocks up
// until one is left; range() merges loose samples at its ends with whole blocks between, and
// columns() calls it once per pixel. Each merge starts from the inverted pair made here: the first
// sample replaces both ends, and min > max remains when nothing was merged.
MinMax Empty() {
    return MinMax{INT16_MAX, INT16_MIN};
}

void Merge(MinMax& into, MinMax other) {
    into.min = std::min(into.min, other.min);
    into.max = std::max(into.max, other.max);
}

void MergeSample(MinMax& into, std::int16_t s) {
    into.min = std::min(into.min, s);
    into.max = std::max(into.max, s);
}

} // namespace

MinMaxPyramid::MinMaxPyramid(const std::vector<std::int16_t>& samples) : samples_(&samples) {
    const std::size_t n = samples.size();
    if (n == 0) return;
    // Rounded up so that a partial last block counts: 130 samples give 3 blocks, the last covering
    // 2.
    std::vector<MinMax> base((n + kBaseBlock - 1) / kBaseBlock, Empty());
    for (std::size_t i = 0; i < n; ++i)
        MergeSample(base[i / kBaseBlock], samples[i]);
    levels_.push_back(std::move(base));
    while (levels_.back().size() > 1) {
        const std::vector<MinMax>& below = levels_.back();
        std::vector<MinMax> up((below.size() + 1) / 2, Empty());
        for (std::size_t i = 0; i < below.size(); ++i)
            Merge(up[i / 2], below[i]);
        // The push may move the levels in memory, so below must not be used after it.
        levels_.push_back(std::move(up));
    }
}

MinMax MinMaxPyramid::range(std::int64_t first, std::int64_t last) const {
    MinMax out = Empty();
    if (!samples_) return out;
    const auto n = static_cast<std::int64_t>(samples_->size());
    first = std::clamp<std::int64_t>(first, 0, n);
    last = std::clamp<std::int64_t>(last, 0, n);
    const std::vector<std::int16_t>& s = *samples_;
    // Loose samples up to the first whole block and after the last one.
    std::int64_t i = (first + kBaseBlock - 1) / kBaseBlock;
    std::int64_t j = last / kBaseBlock;
    // No whole block fits, as for [10, 50) with i = 1 and j = 0; the loops below would then read
    // outside the range.
    if (i >= j) {
        for (std::int64_t k = first; k < last; ++k)
            MergeSample(out, s[static_cast<std::size_t>(k)]);
        return out;
    }
    for (std::int64_t k = first; k < i * kBaseBlock; ++k)
        MergeSample(out, s[static_cast<std::size_t>(k)]);
    for (std::int64_t k = j * kBaseBlock; k < last; ++k)
        MergeSample(out, s[static_cast<std::size_t>(k)]);
    // Whole blocks [i, j) of level 0, climbing while the ends pair up.
    for (std::size_t level = 0; i < j; ++level) {
        const std::vector<MinMax>& blocks = levels_[level];
        if (level + 1 == levels_.size()) {
            for (std::int64_t k = i; k < j; ++k)
                Merge(out, blocks[static_cast<std::size_t>(k)]);
            break;
        }
        // An odd i shares its parent with a block before the range, so it is merged here: [3, 8)
        // takes block 3 and climbs as [2, 4).
        if (i & 1) Merge(out, blocks[static_cast<std::size_t>(i++)]);
        if (j & 1) Merge(out, blocks[static_cast<std::size_t>(--j)]);
        i /= 2;
        j /= 2;
    }
    return out;
}

void MinMaxPyramid::columns(double start, double framesPerPixel, int pixels,
                            std::vector<MinMax>& out) const {
    out.assign(static_cast<std::size_t>(std::max(0, pixels)), Empty());
    for (int x = 0; x < pixels; ++x) {
        const auto a = static_cast<std::int64_t>(std::floor(start + x * framesPerPixel));
        auto b = static_cast<std::int64_t>(std::floor(start + (x + 1) * framesPerPixel));
        // Zoomed in, both ends can floor to the same sample; each pixel still covers one.
        b = std::max(b, a + 1);
        out[static_cast<std::size_t>(x)] = range(a, b);
    }
}

} // namespace kymata
