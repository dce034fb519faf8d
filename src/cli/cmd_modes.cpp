// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli modes MODEL: the lowest mode frequencies of the model's linear
// network, one number a line, for scripts, followed by " heard" where a
// listener hears the mode; warnings go to stderr.
#include "cli/cli_command.h"
#include "cli/model_argument.h"
#include "cli/model_modes.h"
#include "core/analysis/modes.h"
#include "core/model/model_check.h"

#include <cstdio>
#include <iostream>
#include <memory>

namespace kymata::cli {
namespace {

struct ModesArgs {
    std::string model;
    // Stays at 20 unless --count overwrites it during parsing.
    int count = 20;
    int rate = 0; // 0: the model's own
};

int RunModes(const ModesArgs& args) {
    Model model;
    SettingsBlock settings;
    if (!LoadModelArgument(args.model, model, settings)) return kExitRefused;
    const double fs = args.rate > 0 ? args.rate : settings.renderOptions.sampleRate;
    if (!(fs >= 1.0)) {
        std::cerr << "kymata-cli: " << args.model << ": the model's sample rate is 0 Hz\n";
        return kExitRefused;
    }
    const ModeAnalysis modes = AnalyseHeardModes(model, settings, fs);
    // A number the engine cannot use makes the modes meaningless: say which.
    std::string badNumber;
    if (!CheckModelNumbers(model, &badNumber))
        std::cerr << "kymata-cli: warning: " << badNumber << ", so the model cannot play\n";
    else if (!modes.hasFreeMass)
        std::cerr << "kymata-cli: warning: no mass of the model moves\n";
    else if (!modes.hasLinearFundamental)
        std::cerr << "kymata-cli: warning: no link acts as a spring, so there is no mode\n";
    if (!modes.stable) std::cerr << "kymata-cli: warning: " << StabilityVerdict(modes) << "\n";
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(args.count), modes.frequenciesHz.size());
    for (std::size_t i = 0; i < n; ++i)
        std::printf("%.4f%s\n", modes.frequenciesHz[i], ModeHeard(modes, i) ? " heard" : "");
    return kExitOk;
}

CommandRun DefineModes(CLI::App& sub) {
    auto args = std::make_shared<ModesArgs>();
    sub.add_option("MODEL", args->model, "the model (.kym or .json)")->required()->check(kFileName);
    // The upper limit, 1 << 20, is 1048576. The empty description keeps the range out of the help
    // text while the check still applies.
    sub.add_option("--count", args->count, "how many modes to list, lowest first (default 20)")
        ->type_name("N")
        ->check(CLI::Range(1, 1 << 20).description(""));
    sub.add_option("--rate", args->rate, "sample rate in Hz, in place of the model's")
        ->type_name("HZ")
        ->check(CLI::Range(1, 1000000).description(""));
    return [args] { return RunModes(*args); };
}

} // namespace

KYMATA_CLI_COMMAND({"modes",
                    "list the lowest mode frequencies of a model (Hz, one a line) as the engine "
                    "rings them, marking those a listener hears",
                    DefineModes});

} // namespace kymata::cli
