// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Playback as the desktop program does it: the default output, events dispatched
// while a buffer plays.
#include "core/audio/wav_header.h"

#include <string>

namespace kymata {

// Dispatches the events that are waiting, then sleeps a millisecond, so that the
// program stays responsive without spinning a core while the sound plays.
void ProcessEventsWhilePlaying();

// Plays path synchronously on the system's default output through QtWaveDevice and
// returns the player's result. Needs the program's QCoreApplication.
PlayResult PlayWaveFile(const std::string& path);

// While PlayWaveFile plays: the path it was given and the seconds of sound the
// output has taken so far (a window's playback cursor). False when nothing plays.
bool CurrentPlayback(std::string* path, double* seconds);

} // namespace kymata
