// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A short song for the plugin's tests, written as a Standard MIDI File and
// kept as the frames its events fall on. 480 ticks a quarter at 120 bpm is
// exactly 50 frames a tick at 48 kHz, so every reader of the file puts each
// event on the same frame, however it rounds.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace kymata::testing {

struct TimedMidi {
    std::uint32_t frame;
    std::vector<std::uint8_t> bytes;
};

inline constexpr double kSongRate = 48000.0;

// Single notes, a chord, a pitch bend, the fader CCs and the sustain pedal.
std::vector<TimedMidi> TestSong();

// Writes events (at kSongRate) as a type 0 file; false when it cannot.
bool WriteSmf(const std::filesystem::path& path, const std::vector<TimedMidi>& events);

} // namespace kymata::testing
