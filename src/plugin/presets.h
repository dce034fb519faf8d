// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gallery models as the plugin's presets: the files the bundle carries in
// its presets folder and the names a host lists them by. MIDI Program Change
// N chooses the preset at position N; the first is what a new track plays.
#include <span>
#include <string>
#include <string_view>

namespace kymata::plugin {

struct Preset {
    std::string_view file; // in the bundle's presets folder (and in examples/)
    std::string_view name; // what a host shows
};

inline constexpr std::string_view kPresetFolder = "presets";

// In the gallery's order.
std::span<const Preset> Presets();
// The preset's URI, e.g. "urn:kymata:preset:plucked-string".
std::string PresetUri(const Preset& preset);
// The model file of a preset inside the bundle at bundlePath.
std::string PresetPath(const std::string& bundlePath, const Preset& preset);

} // namespace kymata::plugin
