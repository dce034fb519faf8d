// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/model_argument.h"

#include "core/model/file_io.h"
#include "core/model/model_check.h"
#include "core/model/model_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace kymata::cli {

// Loads the model file named on the command line and turns each failure into one line on stderr
// and a false result. The path is probed first, so that a file that cannot be opened gets the
// system's reason and only a readable one reaches the model reader. The stricter loader builds on
// this one and then checks the numbers.
bool LoadModelArgument(const std::string& path, Model& model, SettingsBlock& settings) {
    // A file that is missing or cannot be opened is named as such, not taken
    // for a foreign one. Only a plain file is tried: opening a FIFO would block.
    const PathKind kind = KindOfPath(path);
    // Stays null while nothing is wrong. errno is read straight after the failed open, before
    // another call can change it.
    const char* why = nullptr;
    if (kind == PathKind::kMissing)
        why = std::strerror(ENOENT);
    else if (kind == PathKind::kDirectory)
        why = "it is a directory";
    else if (kind == PathKind::kOther)
        why = "it is not a regular file";
    else if (!std::ifstream(path, std::ios::binary))
        why = std::strerror(errno);
    if (why) {
        std::cerr << "kymata-cli: cannot open " << path << ": " << why << "\n";
        return false;
    }
    const FileResult loaded = LoadModelFile(path, model, settings);
    if (!loaded) std::cerr << "kymata-cli: " << path << ": " << loaded.message << "\n";
    return loaded.ok();
}

// When the numbers are refused, model and settings are already filled; the caller must go by the
// result.
bool LoadModelToCompute(const std::string& path, Model& model, SettingsBlock& settings) {
    if (!LoadModelArgument(path, model, settings)) return false;
    std::string error;
    if (!CheckModelNumbers(model, &error)) {
        std::cerr << "kymata-cli: " << path << ": " << error << "\n";
        return false;
    }
    return true;
}

void NoteWaveName(const std::string& out) {
    const auto dot = out.rfind('.');
    // "Take.WAV" gives "wav" and no notice; "take" and "take." give an empty extension and do get
    // one.
    std::string ext = dot == std::string::npos ? std::string() : out.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "wav")
        std::cerr << "kymata-cli: " << out
                  << ": written as a WAV file (the name does not end in "
                     ".wav)\n";
}

} // namespace kymata::cli
