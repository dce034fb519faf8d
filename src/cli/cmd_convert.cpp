// kymata-cli convert IN OUT: between the model file and its JSON form, chosen
// by each file's extension; .kym to .kym re-saves.
#include "cli/cli_command.h"
#include "cli/model_argument.h"
#include "core/model/model_file.h"

#include <cctype>
#include <iostream>

namespace kymata::cli {
namespace {

bool HasModelExtension(const std::string& path) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "kym" || ext == "json";
}

int RunConvert(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0].empty() || args[1].empty() || args[0][0] == '-' ||
        args[1][0] == '-')
        return Usage("convert");
    const std::string& in = args[0];
    const std::string& out = args[1];
    if (!HasModelExtension(out)) {
        std::cerr << "kymata-cli: " << out << ": the output must end in .kym or .json\n";
        return Usage("convert");
    }
    Model model;
    SettingsBlock settings;
    if (!LoadModelArgument(in, model, settings)) return kExitRefused;
    std::string error;
    if (!SaveModelFile(out, model, settings, &error)) {
        std::cerr << "kymata-cli: " << error << "\n";
        return kExitWrite;
    }
    return kExitOk;
}

} // namespace

KYMATA_CLI_COMMAND({"convert", "IN OUT",
                    "convert a model between .kym and .json (by extension); .kym to .kym "
                    "re-saves",
                    RunConvert});

} // namespace kymata::cli
