// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/working_folder.h"

#include "core/engine/simulation.h"

#include <filesystem>

namespace kymata {

namespace {

// Holds the one folder setting from which both working file paths are built anew at each call, so
// a later SetWorkingFolder redirects them.
std::string& Folder() {
    static std::string folder;
    return folder;
}

std::string InFolder(const char* name) {
    // With no folder set, the bare name resolves against the current directory.
    return Folder().empty() ? std::string(name) : Folder() + "/" + name;
}

} // namespace

void SetWorkingFolder(std::string folder) {
    Folder() = std::move(folder);
}

const std::string& WorkingFolder() {
    return Folder();
}

std::string TempSamplesPath() {
    return InFolder(kTempSamplesFile);
}

std::string TempWavePath() {
    return InFolder(kTempWaveFile);
}

void RemoveWorkingFiles() {
    // Failures go to ec, so the second removal is still tried.
    std::error_code ec;
    std::filesystem::remove(TempSamplesPath(), ec);
    std::filesystem::remove(TempWavePath(), ec);
}

} // namespace kymata
