#include "cli/model_argument.h"

#include "core/model/model_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace kymata::cli {

bool LoadModelArgument(const std::string& path, Model& model, SettingsBlock& settings) {
    // A missing file is named as such, not taken for a foreign one.
    if (!std::ifstream(path, std::ios::binary)) {
        std::cerr << "kymata-cli: cannot open " << path << ": " << std::strerror(errno) << "\n";
        return false;
    }
    std::string error;
    if (!LoadModelFile(path, model, settings, &error)) {
        std::cerr << error << "\n";
        return false;
    }
    return true;
}

} // namespace kymata::cli
