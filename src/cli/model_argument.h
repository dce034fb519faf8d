// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the MODEL argument of a subcommand (.kym or .json).
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <string>

namespace kymata::cli {

// Loads path into model and settings. On failure prints the reason on stderr
// ("kymata-cli: cannot open PATH: ..." for a file that is not there, else
// the reader's own words after the program and the file, e.g.
// "kymata-cli: x.bin: File was not generated from: Kymata V2.0") and returns
// false; the caller then exits with kExitRefused.
bool LoadModelArgument(const std::string& path, Model& model, SettingsBlock& settings);

// The same for a command that computes with the model (render, dsp-stream): a
// model whose numbers the engine cannot use is refused too, with the reason of
// CheckModelNumbers ("Mass 12: m must be 0 or a positive number").
bool LoadModelToCompute(const std::string& path, Model& model, SettingsBlock& settings);

// After a sound was written to out: when its name does not end in .wav, says
// on stderr that a WAV file is what it holds, so that nobody expects another
// format from the name.
void NoteWaveName(const std::string& out);

} // namespace kymata::cli
