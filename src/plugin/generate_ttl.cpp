// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-lv2-ttl BUNDLE BINARY RELEASE MINOR MICRO: writes manifest.ttl,
// kymata.ttl and presets.ttl into the bundle folder. A file whose text is
// already there is left alone, so that nothing after it is rebuilt.
#include "plugin/plugin_ttl.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool WriteIfChanged(const std::filesystem::path& path, const std::string& text) {
    {
        std::ifstream in(path, std::ios::binary);
        const std::string old((std::istreambuf_iterator<char>(in)), {});
        if (in && old == text) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: kymata-lv2-ttl BUNDLE BINARY RELEASE MINOR MICRO\n");
        return 2;
    }
    const std::filesystem::path bundle = argv[1];
    kymata::plugin::BundleVersion version{argv[3], std::atoi(argv[4]), std::atoi(argv[5])};
    std::string error;
    const std::string plugin = kymata::plugin::PluginTtl(version, error);
    if (plugin.empty()) {
        std::fprintf(stderr, "kymata-lv2-ttl: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(bundle, ec);
    if (!WriteIfChanged(bundle / "manifest.ttl", kymata::plugin::ManifestTtl(argv[2])) ||
        !WriteIfChanged(bundle / "kymata.ttl", plugin) ||
        !WriteIfChanged(bundle / "presets.ttl", kymata::plugin::PresetsTtl())) {
        std::fprintf(stderr, "kymata-lv2-ttl: cannot write into %s\n", bundle.c_str());
        return 1;
    }
    return 0;
}
