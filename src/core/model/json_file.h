// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON form of a model file: every stored field of the *.KYM file by its
// field name, texts as Unicode, so that .kym -> .json -> .kym gives the same
// bytes. Missing fields take their defaults; unknown fields are refused, so a
// misspelt name in a hand-edited file is reported rather than ignored.
#include "core/model/file_result.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <string>
#include <string_view>

namespace kymata {

// The document as JSON text (UTF-8, ending in a newline).
std::string WriteJson(const Model& model, const SettingsBlock& settings);

// Parses JSON text. On success fills model and settings. On refusal (kDamaged,
// with the reason) leaves both exactly as they were. The same soundness rules
// as for *.KYM files apply.
FileResult ReadJson(std::string_view text, Model& model, SettingsBlock& settings);

// kCannotOpen when the file cannot be read, else as ReadJson.
FileResult LoadJsonFile(const std::string& path, Model& model, SettingsBlock& settings);
// Saves like SaveKymFile: the old file is replaced only by a complete new one.
bool SaveJsonFile(const std::string& path, const Model& model, const SettingsBlock& settings,
                  std::string* error);

} // namespace kymata
