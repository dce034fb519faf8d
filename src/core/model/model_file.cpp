// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/model_file.h"

#include "core/model/json_file.h"
#include "core/model/kym_file.h"

#include <algorithm>
#include <cctype>

namespace kymata {

// Picks the reader or writer for a path from its last five characters and hands the call on,
// returning the result unchanged. The format is judged by the name alone, not the contents, so
// loading and saving one path agree on the form.
ModelFormat FormatForPath(const std::string& path) {
    constexpr std::string_view kJson = ".json";
    // A shorter path would make the unsigned subtraction below wrap around.
    if (path.size() < kJson.size()) return ModelFormat::Kym;
    const std::string_view tail = std::string_view(path).substr(path.size() - kJson.size());
    const bool json = std::equal(tail.begin(), tail.end(), kJson.begin(), [](char a, char b) {
        // tolower is undefined for negative values other than EOF, so bytes above 127 need the
        // cast where char is signed.
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    return json ? ModelFormat::Json : ModelFormat::Kym;
}

FileResult LoadModelFile(const std::string& path, Model& model, SettingsBlock& settings) {
    return FormatForPath(path) == ModelFormat::Json ? LoadJsonFile(path, model, settings)
                                                    : LoadKymFile(path, model, settings);
}

bool SaveModelFile(const std::string& path, const Model& model, const SettingsBlock& settings,
                   std::string* error) {
    return FormatForPath(path) == ModelFormat::Json ? SaveJsonFile(path, model, settings, error)
                                                    : SaveKymFile(path, model, settings, error);
}

} // namespace kymata
