// kymata-cli dsp-stream MODEL: the host commands and words that loading a
// model sends to the DSP board (converter settings, model, curve table).
#include "cli/cli_command.h"
#include "cli/model_argument.h"
#include "cli/cmd_dsp_common.h"
#include "core/dsp/converter.h"
#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_loader.h"
#include "core/dsp/dsp_program_image.h"
#include "core/model/model_file.h"

#include <iostream>

namespace kymata::cli {
namespace {

int RunDspStream(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    DspCliBoard dsp;
    DspCliBoard::OpenResult opened = dsp.Open(args);
    if (opened == DspCliBoard::kBadOption) return kExitUsage;
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return Usage("dsp-stream");
    if (opened == DspCliBoard::kNoPorts) return kExitFailed;
    const std::string& path = args[0];
    Model model;
    SettingsBlock settings;
    if (!LoadModelArgument(path, model, settings)) return kExitRefused;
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

} // namespace

KYMATA_CLI_COMMAND({"dsp-stream", "MODEL [--dsp=emulated|none|ports]",
                    "print what loading MODEL sends to the DSP board: a line 'cmd N' per host "
                    "command, six hex digits per 24-bit word",
                    RunDspStream});

} // namespace kymata::cli
