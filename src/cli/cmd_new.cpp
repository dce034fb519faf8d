// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli new OUT: writes the file of a new, empty document.
#include "cli/cli_command.h"
#include "core/model/model_file.h"

#include <iostream>
#include <memory>

namespace kymata::cli {
namespace {

CommandRun DefineNew(CLI::App& sub) {
    // CLI11 writes the name here after this function has returned, so the run shares ownership of
    // it.
    auto out = std::make_shared<std::string>();
    sub.add_option("OUT", *out, "the model file to write (.kym, or .json by extension)")
        ->required()
        ->check(kFileName);
    return [out] {
        std::string error;
        // A default-constructed model and settings block make up the new document; if saving
        // fails, the reason goes to stderr and the status is kExitWrite.
        if (!SaveModelFile(*out, Model{}, SettingsBlock{}, &error)) {
            std::cerr << "kymata-cli: " << error << "\n";
            return int{kExitWrite};
        }
        return int{kExitOk};
    };
}

} // namespace

KYMATA_CLI_COMMAND({"new", "write the file of a new, empty document (.kym, or .json by extension)",
                    DefineNew});

} // namespace kymata::cli
