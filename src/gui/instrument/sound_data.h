// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rendered sound in memory for the Sound window: two channels of 16-bit
// samples (a mono file is shown on both), whatever the file's own format.
#include <cstdint>
#include <string>
#include <vector>

namespace kymata {

struct SoundData {
    int sampleRate = 0;
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right;

    std::int64_t frames() const { return static_cast<std::int64_t>(left.size()); }
    double seconds() const { return sampleRate > 0 ? frames() / double(sampleRate) : 0.0; }
    const std::vector<std::int16_t>& channel(int c) const { return c == 0 ? left : right; }
};

// Reads a sound file (WAV of any sample format). False, with *error saying
// why, when it cannot be read; sound is then left empty.
bool LoadSound(const std::string& path, SoundData& sound, std::string* error);

} // namespace kymata
