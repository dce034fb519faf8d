// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A model written as one self-contained Faust program: the engine's network,
// step for step and with the engine's arithmetic in the engine's order, so that
// the compiled program (faust -double) renders what Kymata renders, on any of
// the platforms Faust compiles to.
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <string>

namespace kymata {

struct FaustExportOptions {
    // The model's name for the program's header and its "name" declaration.
    std::string name = "model";
    // A polyphonic voice: freq, gain and gate as Faust's polyphonic
    // architectures give them; each gate starts the model from its drawn state,
    // time-scaled to freq.
    bool instrument = false;
};

enum class FaustExportError {
    kOk = 0,
    kNotLoadable, // the engine refuses the model (message says why)
    kBadNumber,   // a number the engine cannot compute with
    kNoMasses,    // nothing to export
    kNotWritten,  // the program file could not be written
};

struct FaustExportResult {
    FaustExportError error = FaustExportError::kOk;
    std::string message; // for a person, when error is set
    std::string program; // the whole program, when error is kOk
};

// The program for model and settings. Never a partial program: on any error
// program stays empty.
FaustExportResult ExportFaustProgram(const Model& model, const SettingsBlock& settings,
                                     const FaustExportOptions& options);

// Exports and writes the program to path through the durable replacing write
// every save uses: path holds either its old content or the whole program.
FaustExportResult WriteFaustProgram(const std::string& path, const Model& model,
                                    const SettingsBlock& settings,
                                    const FaustExportOptions& options);

// The model's name as a program names it: the file name without folder and
// extension ("plucked-string" for "examples/plucked-string.kym").
std::string FaustModelName(const std::string& modelPath);

} // namespace kymata
