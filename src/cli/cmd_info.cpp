// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli info MODEL: what a model holds, for a person.
#include "cli/cli_command.h"
#include "cli/model_argument.h"
#include "cli/model_modes.h"
#include "core/analysis/modes.h"
#include "core/instrument/instrument_model.h"
#include "core/model/cp1252.h"
#include "core/model/model_check.h"
#include "core/model/model_file.h"

#include <iostream>
#include <memory>
#include <sstream>

namespace kymata::cli {
namespace {

// Gathers a report on one model in a string stream and prints it in one piece. RunInfo loads the
// model, lists its counts and settings, then adds the lines that need an analysis: fundamental and
// stability at the model's own rate, note cost at the fixed rate here. Each of those lines depends
// on an earlier check and is left out or replaced when that check fails, while the command still
// ends with kExitOk.
constexpr int kHostRate = 48000;

int RunInfo(const std::string& path) {
    Model model;
    SettingsBlock settings;
    if (!LoadModelArgument(path, model, settings)) return kExitRefused;
    const RenderOptions& r = settings.renderOptions;
    // The name is held in code page 1252, so it is converted to UTF-8 for the terminal; an empty
    // one prints as "(none)".
    const std::string input = r.inputFileString();
    std::ostringstream out;
    out << "Model:         " << path << "\n"
        << "Masses:        " << model.masses.count() << "\n"
        << "Links:         " << model.links.count() << "\n"
        << "Text elements: " << model.texts.count() << "\n"
        << "Sample rate:   " << r.sampleRate << " Hz\n"
        << "Length:        " << r.renderLength << " s\n"
        << "Input file:    " << (input.empty() ? "(none)" : Cp1252ToUtf8(input)) << "\n"
        << "Input masses:  left " << settings.inputLeft << ", right " << settings.inputRight << "\n"
        << "Output masses: left " << settings.outputLeft << ", right " << settings.outputRight
        << "\n"
        << "Fader masses:  left " << settings.faderLeft << ", right " << settings.faderRight
        << "\n";
    std::string badNumber;
    // Checked before the analysis because modes worked out from an unusable number would mean
    // nothing. With usable numbers but a sample rate of 0, neither branch runs and the report ends
    // after the fader masses.
    if (!CheckModelNumbers(model, &badNumber)) {
        out << "Fundamental:   none (" << badNumber << ")\n";
    } else if (r.sampleRate > 0) {
        const ModeAnalysis modes = AnalyseHeardModes(model, settings, r.sampleRate);
        out << "Fundamental:   " << FundamentalText(modes) << "\n"
            << "Stability:     " << StabilityVerdict(modes) << "\n";
        // What its notes cost as an instrument at a host's usual rate (a
        // model that cannot play says why when it is played).
        std::string error;
        if (const auto instrument =
                InstrumentModel::prepare(model, settings, path, kHostRate, {}, error))
            out << "Instrument:    " << NoteCostText(*instrument) << " (at " << kHostRate
                << " Hz)\n";
    }
    std::cout << out.str();
    return kExitOk;
}

CommandRun DefineInfo(CLI::App& sub) {
    // add_option keeps a reference to this string and fills it during parsing, after this function
    // has returned, so the returned function shares its ownership.
    auto model = std::make_shared<std::string>();
    sub.add_option("MODEL", *model, "the model (.kym or .json)")->required()->check(kFileName);
    return [model] { return RunInfo(*model); };
}

} // namespace

KYMATA_CLI_COMMAND({"info",
                    "show what a model (.kym or .json) holds: element counts, main settings, its "
                    "fundamental and whether it is stable",
                    DefineInfo});

} // namespace kymata::cli
