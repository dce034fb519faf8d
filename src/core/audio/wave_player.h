// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Synchronous playback of a PCM WAV file through a WaveDevice, double buffered.
#include "core/audio/wav_header.h"
#include "core/audio/wave_device.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kymata {

// Size of each of the player's two buffers.
inline constexpr std::uint32_t kWaveBufferBytes = 64000;

// Called over and over while the player waits for a buffer; keeps the program
// responsive (a desktop program dispatches its events here) and must not spin:
// returning after a millisecond or so is right.
using PlayWaitHook = std::function<void()>;

// The message of a result code, UTF-8; empty for 0 and for unknown codes.
const char* PlayResultMessage(PlayResult code);

// True from the start to the end of a PlayWaveFile call (one per program).
bool SoundPlaying();

// Asks a running PlayWaveFile (from its wait hook: a key, a button) to stop:
// it drops what is queued, plays nothing more and returns 0. Nothing happens
// while nothing plays.
void StopPlaying();

// Plays path to the end and returns a PlayResult: 6 when a playback is already
// running (e.g. started from inside the wait hook), else 1, 3, 5, 4, 2 for the first
// check that fails, 0 after the whole data chunk was played, 2 when the output
// was lost while it played (the rest of the data is not played). wait is called while a
// buffer plays; empty means sleep a millisecond. The sound-playing flag is off again
// on return (except for the refused 6, which leaves the running playback's flag).
PlayResult PlayWaveFile(const std::string& path, WaveDevice& device, const PlayWaitHook& wait);

} // namespace kymata
