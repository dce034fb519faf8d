// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where this process keeps its working files KYMTEMP.TMP and KYMTEMP.WAV: the
// folder the program chose at start (its private work folder), or the current
// directory while none is set. Set once, before any render runs.
#include <string>

namespace kymata {

// folder: an existing folder; empty for the current directory.
void SetWorkingFolder(std::string folder);
const std::string& WorkingFolder();

// The paths of KYMTEMP.TMP and KYMTEMP.WAV in the working folder.
std::string TempSamplesPath();
std::string TempWavePath();

// Removes both working files (a run that was stopped leaves nothing behind).
void RemoveWorkingFiles();

} // namespace kymata
