// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the JSON form of a model (json_file.h) as nlohmann-json's parser hands
// over its events, without building a document tree: every member goes
// straight to its field. A member given twice and nesting deeper than
// kJsonMaxDepth are refused like syntax errors, with line and column.
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kymata {

inline constexpr const char* kJsonFormatName = "Kymata model";
inline constexpr int kJsonFormatVersion = 1;
inline constexpr int kJsonMaxDepth = 32;
// A double that is not a number is written as the string "NaN" only when it
// has these bits; any other is written as its bits in hex.
inline constexpr std::uint64_t kJsonQuietNaNBits = 0x7FF8000000000000ULL;

// Parses text into model and settings, which the caller passes as a new
// document; they hold the read document only when this returns true. On
// refusal the reason is in *error, one of: "The file is not valid JSON: line
// L, column C: ...", "The JSON file is not a Kymata model (...)", "The JSON
// model has a version ...", "The JSON model is damaged: <where>: <reason>."
bool ReadJsonModel(std::string_view text, Model* model, SettingsBlock* settings,
                   std::string* error);

} // namespace kymata
