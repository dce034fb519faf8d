// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The *.KYM model file: header, the three element collections, settings block.
#include "core/model/file_result.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kymata {

inline constexpr const char* kForeignFileMessage = "File was not generated from: Kymata V2.0";

// The file's bytes for a document.
std::vector<std::uint8_t> WriteKym(const Model& model, const SettingsBlock& settings);

// Parses a whole file. On success fills model and settings. On refusal leaves
// both exactly as they were: kForeign (with kForeignFileMessage) for a foreign
// header, kDamaged with the reason otherwise.
FileResult ReadKym(std::span<const std::uint8_t> bytes, Model& model, SettingsBlock& settings);

// Reads the file at path with ReadKym; a file that cannot be opened is foreign.
FileResult LoadKymFile(const std::string& path, Model& model, SettingsBlock& settings);

// Writes a temporary file beside path and replaces path only when the new file
// is complete, so a failed save never destroys the file that was there.
bool SaveKymFile(const std::string& path, const Model& model, const SettingsBlock& settings,
                 std::string* error);

} // namespace kymata
