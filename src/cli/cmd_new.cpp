// kymata-cli new OUT: writes the file of a new, empty document.
#include "cli/cli_command.h"
#include "core/model/model_file.h"

#include <iostream>

namespace kymata::cli {
namespace {

int RunNew(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return Usage("new");
    std::string error;
    if (!SaveModelFile(args[0], Model{}, SettingsBlock{}, &error)) {
        std::cerr << "kymata-cli: " << error << "\n";
        return kExitWrite;
    }
    return kExitOk;
}

} // namespace

KYMATA_CLI_COMMAND({"new", "OUT.kym",
                    "write the file of a new, empty document (.kym, or .json by extension)",
                    RunNew});

} // namespace kymata::cli
