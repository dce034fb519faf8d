// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The extremes of a channel over blocks of 2^k samples, for every k from a
// base block up, so that a waveform of any length draws in time proportional
// to its width: each pixel reads a few precomputed blocks instead of its samples.
#include <cstdint>
#include <vector>

namespace kymata {

struct MinMax {
    std::int16_t min = 0;
    std::int16_t max = 0;
};

class MinMaxPyramid {
public:
    // The smallest block; below it pixels read the samples themselves.
    static constexpr int kBaseBlock = 64;

    MinMaxPyramid() = default;
    // Builds every level for samples, which must outlive the pyramid (pixels
    // narrower than a base block read it).
    explicit MinMaxPyramid(const std::vector<std::int16_t>& samples);

    // The extremes of samples [first, first + count) per pixel: out[x] covers
    // [start + x * framesPerPixel, start + (x + 1) * framesPerPixel), clipped to
    // the sound; pixels past its end get min > max (nothing to draw).
    void columns(double start, double framesPerPixel, int pixels, std::vector<MinMax>& out) const;

    // Extremes over [first, last), exact; min > max for an empty range.
    MinMax range(std::int64_t first, std::int64_t last) const;

    int levels() const { return static_cast<int>(levels_.size()); }

private:
    const std::vector<std::int16_t>* samples_ = nullptr;
    // levels_[k][i] covers samples [i * (kBaseBlock << k), (i + 1) * (kBaseBlock << k)).
    std::vector<std::vector<MinMax>> levels_;
};

} // namespace kymata
