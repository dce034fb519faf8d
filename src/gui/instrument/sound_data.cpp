// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/sound_data.h"

#include <sndfile.h>

#include <algorithm>

namespace kymata {

// Reads a sound file through libsndfile into two 16-bit channels, splitting interleaved frames
// piece by piece. The result is cleared first, so a failed open or an unusable header leaves it
// empty. A read that stops early still succeeds, with both channels cut to the frames that
// arrived.
bool LoadSound(const std::string& path, SoundData& sound, std::string* error) {
    sound = SoundData{};
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // With no handle to ask, null fetches the error of the failed open.
        if (error) *error = sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.samplerate <= 0) {
        sf_close(file);
        if (error) *error = "the file holds no sound";
        return false;
    }
    const auto frames = static_cast<std::size_t>(std::max<sf_count_t>(0, info.frames));
    const auto channels = static_cast<std::size_t>(info.channels);
    sound.sampleRate = info.samplerate;
    sound.left.resize(frames);
    sound.right.resize(frames);
    // Read in pieces so that a long render needs no second copy of itself.
    constexpr std::size_t kChunk = 65536;
    std::vector<short> chunk(kChunk * channels);
    std::size_t at = 0;
    while (at < frames) {
        const sf_count_t want = static_cast<sf_count_t>(std::min(kChunk, frames - at));
        const sf_count_t got = sf_readf_short(file, chunk.data(), want);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            const std::size_t base = static_cast<std::size_t>(i) * channels;
            sound.left[at] = chunk[base];
            // Mono repeats its one sample on the right; channels past the second are dropped.
            sound.right[at] = chunk[base + (channels > 1 ? 1 : 0)];
            ++at;
        }
    }
    sf_close(file);
    // A file shorter than its header says shows what it has.
    sound.left.resize(at);
    sound.right.resize(at);
    return true;
}

} // namespace kymata
