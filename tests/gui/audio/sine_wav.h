// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes short test tones as WAV files.
#include "tests/core/audio/wav_builder.h"

#include <cmath>
#include <cstdint>

namespace kymata::testing {

// A 440 Hz tone of the given length; dataBytes, if not 0, cuts the data chunk to that
// many bytes (for lengths that end inside a frame).
inline WavSpec SineWav(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits,
                       double seconds, std::uint32_t dataBytes = 0) {
    WavSpec s;
    s.rate = rate;
    s.channels = channels;
    s.bits = bits;
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = 0.25 * std::sin(2 * M_PI * 440.0 * i / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                s.samples.push_back(static_cast<std::uint8_t>(128 + std::lround(v * 127)));
            } else {
                Put16(s.samples, static_cast<std::uint16_t>(std::lround(v * 32767)));
            }
        }
    }
    if (dataBytes != 0) s.samples.resize(dataBytes);
    s.dataBytes = static_cast<std::uint32_t>(s.samples.size());
    return s;
}

} // namespace kymata::testing
