// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli convert IN OUT: between the model file and its JSON form, chosen
// by each file's extension; .kym to .kym re-saves.
#include "cli/cli_command.h"
#include "cli/model_argument.h"
#include "core/model/model_file.h"

#include <iostream>
#include <memory>

namespace kymata::cli {
namespace {

struct ConvertArgs {
    std::string in;
    std::string out;
};

int RunConvert(const ConvertArgs& args) {
    Model model;
    SettingsBlock settings;
    // Loading comes first, so a refused IN returns before OUT is touched.
    if (!LoadModelArgument(args.in, model, settings)) return kExitRefused;
    std::string error;
    // The settings block read from IN is written along with the model, so a conversion carries
    // both.
    if (!SaveModelFile(args.out, model, settings, &error)) {
        std::cerr << "kymata-cli: " << error << "\n";
        return kExitWrite;
    }
    return kExitOk;
}

CommandRun DefineConvert(CLI::App& sub) {
    // Parsing fills these fields after this function has returned; the copy of the pointer in the
    // returned run keeps them alive until then.
    auto args = std::make_shared<ConvertArgs>();
    sub.add_option("IN", args->in, "the model to read (.kym or .json)")
        ->required()
        ->check(kFileName);
    // OUT has to pass both checks because its extension picks the form to write; for IN the
    // command line asks no more than a non-empty name.
    sub.add_option("OUT", args->out, "the file to write; its extension chooses the form")
        ->required()
        ->check(kFileName)
        ->check(kModelName);
    return [args] { return RunConvert(*args); };
}

} // namespace

KYMATA_CLI_COMMAND({"convert",
                    "convert a model between .kym and .json (by extension); .kym to .kym "
                    "re-saves",
                    DefineConvert});

} // namespace kymata::cli
