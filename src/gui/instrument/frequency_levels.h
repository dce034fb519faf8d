// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The average spectrum of a channel: Hann-windowed frames, their power averaged,
// in dB relative to a full-scale sine.
#include <cstdint>
#include <vector>

namespace kymata {

struct FrequencyLevels {
    double binHz = 0.0;    // frequency step between bins
    std::vector<float> db; // bins 0 .. fftSize/2, dB re full scale
};

// The FFT size for a sound of frames frames: the largest power of two up to
// 32768 that the sound fills, at least 1024 (shorter sounds are zero-padded).
int SpectrumSize(std::int64_t frames);

// Averages at most maxFrames evenly spaced frames of SpectrumSize(samples)
// samples (half overlapping when the sound is short enough). Silence is -200 dB.
// Safe to call from several threads at once.
FrequencyLevels ComputeSpectrum(const std::vector<std::int16_t>& samples, int sampleRate,
                                int maxFrames = 96);

} // namespace kymata
