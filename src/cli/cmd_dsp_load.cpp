// kymata-cli dsp-load FILE.LOD: loads a DSP program file into the board and
// prints every word sent, "start" for the start write and "ok" or "failed".
#include "cli/cli_command.h"
#include "cli/cmd_dsp_common.h"
#include "core/dsp/dsp_loader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace kymata::cli {
namespace {

int RunDspLoad(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    DspCliBoard dsp;
    DspCliBoard::OpenResult opened = dsp.Open(args);
    if (opened == DspCliBoard::kBadOption) return kExitUsage;
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return Usage("dsp-load");
    if (opened == DspCliBoard::kNoPorts) {
        // Without the ports nothing could be loaded.
        std::cout << "failed\n";
        return kExitFailed;
    }
    if (!std::ifstream(args[0], std::ios::binary))
        std::cerr << "kymata-cli: cannot open " << args[0] << ": " << std::strerror(errno) << "\n";
    dsp.PrintEvents(true);
    bool ok = LoadDspProgram(*dsp.host, args[0]);
    std::cout << (ok ? "ok" : "failed") << "\n";
    std::cout.flush();
    if (ok && dsp.emulated && dsp.emulated->state() != EmulatedBoard::State::Running)
        std::cerr << "kymata-cli: the emulated board does not know this program and halted\n";
    return ok ? kExitOk : kExitFailed;
}

} // namespace

KYMATA_CLI_COMMAND({"dsp-load", "FILE.LOD [--dsp=emulated|none|ports]",
                    "load a DSP program file into the board; prints each word sent, 'start' "
                    "and last 'ok' or 'failed' (exit 4)",
                    RunDspLoad});

} // namespace kymata::cli
