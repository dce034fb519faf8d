// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading and saving a document in either of its forms, chosen by the file's
// extension in any case: ".json" is the JSON form, anything else (".KYM",
// ".kym", ...) the model file. The desktop program and the command line both
// go through these.
#include "core/model/file_result.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <string>

namespace kymata {

enum class ModelFormat { Kym, Json };

// Json for a path ending in ".json" (any case), Kym otherwise.
ModelFormat FormatForPath(const std::string& path);

// On success fills model and settings. On refusal leaves both exactly as they
// were; the result says why (see LoadKymFile and LoadJsonFile).
FileResult LoadModelFile(const std::string& path, Model& model, SettingsBlock& settings);

// Replaces path only with a complete new file; false with the reason in *error,
// the old file then untouched.
bool SaveModelFile(const std::string& path, const Model& model, const SettingsBlock& settings,
                   std::string* error);

} // namespace kymata
