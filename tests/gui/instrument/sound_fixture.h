// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sounds of known content written as WAV files in a temporary folder.
#include <QTemporaryDir>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace kymata::testing {

struct Partial {
    double hz;
    double amplitude; // of full scale
};

// frames of a sum of sines (each channel its own partials).
inline std::vector<std::int16_t> Tone(const std::vector<Partial>& partials, int rate,
                                      std::int64_t frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        double v = 0.0;
        for (const Partial& p : partials)
            v += p.amplitude * std::sin(2.0 * std::numbers::pi * p.hz * double(i) / rate);
        out[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    return out;
}

// Writes a 16-bit stereo WAV file; false when it cannot be written.
inline bool WriteStereoWav(const std::string& path, int rate, const std::vector<std::int16_t>& left,
                           const std::vector<std::int16_t>& right) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<short> frames(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
    const sf_count_t written =
        sf_writef_short(file, frames.data(), static_cast<sf_count_t>(left.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(left.size());
}

} // namespace kymata::testing
