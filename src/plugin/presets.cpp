// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/presets.h"

#include <array>

namespace kymata::plugin {
namespace {

// Holds the preset table and derives a preset's URI and file path from its entry. Order and file
// names both matter: moving an entry changes its program number, and renaming a file changes its
// URI.
constexpr std::array<Preset, 10> kPresets{{
    {"plucked-string.kym", "Plucked string"},
    {"struck-bar.kym", "Struck bar"},
    {"bowed-string.kym", "Bowed string"},
    {"rubber-band.kym", "Rubber band"},
    {"energy-oscillator.kym", "Energy oscillator"},
    {"plate.kym", "Plate"},
    {"cube.kym", "Cube"},
    {"input-driven.kym", "Input driven"},
    {"stereo.kym", "Stereo"},
    {"faders.kym", "Faders"},
}};

} // namespace

std::span<const Preset> Presets() {
    return kPresets;
}

std::string PresetUri(const Preset& preset) {
    // Cuts at the last dot; a name without one is kept whole.
    std::string_view stem = preset.file.substr(0, preset.file.rfind('.'));
    return "urn:kymata:preset:" + std::string(stem);
}

std::string PresetPath(const std::string& bundlePath, const Preset& preset) {
    std::string path = bundlePath;
    // Adds the slash only when it is missing; an empty bundle path gives a relative path.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + std::string(kPresetFolder) + "/" + std::string(preset.file);
}

} // namespace kymata::plugin
