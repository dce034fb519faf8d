// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli dsp-stream MODEL: the host commands and words that loading a
// model sends to the DSP board (converter settings, model, curve table).
#include "cli/cli_command.h"
#include "cli/cmd_dsp_common.h"
#include "cli/model_argument.h"
#include "core/dsp/converter.h"
#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_loader.h"
#include "core/dsp/dsp_program_image.h"
#include "core/model/model_file.h"

#include <iostream>
#include <memory>

namespace kymata::cli {
namespace {

struct DspStreamArgs {
    std::string model;
    std::optional<std::string> dsp;
};

int RunDspStream(const DspStreamArgs& args) {
    DspCliBoard dsp;
    DspCliBoard::OpenResult opened = dsp.Open(args.dsp);
    if (opened == DspCliBoard::kNoPorts) return kExitFailed;
    const std::string& path = args.model;
    Model model;
    SettingsBlock settings;
    if (!LoadModelToCompute(path, model, settings)) return kExitRefused;
    // The emulated board starts empty: give it our program first, as the
    // desktop program does after it starts. A real card keeps what dsp-load
    // gave it.
    if (dsp.emulated && dsp.host->present())
        dsp.host->setPresent(LoadDspWords(*dsp.host, KymataProgramImage()));
    if (!dsp.host->present()) {
        std::cerr << "kymata-cli: no DSP board found (--dsp=" << PortBackendName(dsp.backend)
                  << ")\n";
        return kExitFailed;
    }
    dsp.PrintEvents(false);
    bool notReady = false;
    ApplyConverterSettings(*dsp.host, settings.converterSettings, [&] { notReady = true; });
    DownloadModel(*dsp.host, model, settings);
    DownloadCurveTable(*dsp.host, settings.defaultCurve);
    std::cout.flush();
    if (notReady) std::cerr << "kymata-cli: " << kDspNotReadyText << "\n";
    if (dsp.timeouts > 0)
        std::cerr << "kymata-cli: the board did not take " << dsp.timeouts << " word(s) in time\n";
    return kExitOk;
}

CommandRun DefineDspStream(CLI::App& sub) {
    auto args = std::make_shared<DspStreamArgs>();
    sub.add_option("MODEL", args->model, "the model (.kym or .json)")->required()->check(kFileName);
    AddDspOption(sub, &args->dsp);
    return [args] { return RunDspStream(*args); };
}

} // namespace

KYMATA_CLI_COMMAND({"dsp-stream",
                    "print what loading MODEL sends to the DSP board: a line 'cmd N' per host "
                    "command, six hex digits per 24-bit word",
                    DefineDspStream});

} // namespace kymata::cli
