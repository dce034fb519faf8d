// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli export MODEL OUT.dsp: the model as a Faust program, to compile for
// a plugin, a web page or a board with Faust's own tools.
#include "cli/cli_command.h"
#include "cli/model_argument.h"
#include "core/export/faust_export.h"

#include <iostream>
#include <memory>

namespace kymata::cli {
namespace {

// Parses the command line into an ExportArgs, loads the model and turns the one result of
// WriteFaustProgram into a message and an exit status. DefineExport binds the options to the
// fields and returns a function; RunExport runs only when that function is called. The shared
// pointer held by the function keeps the bound fields alive in between.
struct ExportArgs {
    std::string model;
    std::string out;
    bool instrument = false;
};

int RunExport(const ExportArgs& args) {
    Model model;
    SettingsBlock settings;
    if (!LoadModelArgument(args.model, model, settings)) return kExitRefused;
    FaustExportOptions options;
    options.name = FaustModelName(args.model);
    options.instrument = args.instrument;
    const FaustExportResult result = WriteFaustProgram(args.out, model, settings, options);
    // A file that could not be written gives kExitWrite. Any other error means that the model
    // itself cannot be put into Faust, so it shares kExitRefused with a model that does not load,
    // and the message names the model.
    switch (result.error) {
    case FaustExportError::kOk:
        return kExitOk;
    case FaustExportError::kNotWritten:
        std::cerr << "kymata-cli: " << result.message << "\n";
        return kExitWrite;
    default:
        std::cerr << "kymata-cli: " << args.model << ": cannot be exported: " << result.message
                  << "\n";
        return kExitRefused;
    }
}

CommandRun DefineExport(CLI::App& sub) {
    auto args = std::make_shared<ExportArgs>();
    sub.add_option("MODEL", args->model, "the model (.kym or .json)")->required()->check(kFileName);
    sub.add_option("OUT", args->out, "the Faust program to write (.dsp)")
        ->required()
        ->check(kFileName);
    sub.add_flag("--instrument", args->instrument,
                 "a polyphonic voice (freq, gain, gate) for Faust's -nvoices architectures");
    return [args] { return RunExport(*args); };
}

} // namespace

KYMATA_CLI_COMMAND({"export",
                    "write a model as a Faust program (.dsp), the same network for Faust's "
                    "plugin, web and board targets",
                    DefineExport});

} // namespace kymata::cli
