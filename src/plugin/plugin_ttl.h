// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bundle's Turtle files, written at build time from the instrument's
// parameter table and the preset list, so that the ports a host sees are the
// parameters the instrument has.
#include <string>
#include <string_view>

namespace kymata::plugin {

struct BundleVersion {
    std::string_view release; // "2.0"
    int minor = 0;
    int micro = 0;
};

// manifest.ttl: the plugin, its binary and its presets.
std::string ManifestTtl(std::string_view binary);
// kymata.ttl: the plugin's ports, one control port per parameter; "" with
// the reason in error when the table holds something a port cannot say.
std::string PluginTtl(const BundleVersion& version, std::string& error);
// presets.ttl: each gallery model with every control at its default.
std::string PresetsTtl();

// A number as a Turtle decimal ("0.3", "-60.0", "440.0").
std::string TurtleDecimal(double value);

} // namespace kymata::plugin
