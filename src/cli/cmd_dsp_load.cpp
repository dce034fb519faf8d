// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli dsp-load FILE.LOD: loads a DSP program file into the board and
// prints every word sent, "start" for the start write and "ok" or "failed".
#include "cli/cli_command.h"
#include "cli/cmd_dsp_common.h"
#include "core/dsp/dsp_loader.h"
#include "core/model/file_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace kymata::cli {
namespace {

struct DspLoadArgs {
    std::string file;
    std::optional<std::string> dsp;
};

int RunDspLoad(const DspLoadArgs& args) {
    DspCliBoard dsp;
    DspCliBoard::OpenResult opened = dsp.Open(args.dsp);
    if (opened == DspCliBoard::kNoPorts) {
        // Without the ports nothing could be loaded.
        std::cout << "failed\n";
        return kExitFailed;
    }
    // Only looked at first: opening a FIFO to try would block.
    const PathKind kind = KindOfPath(args.file);
    if (kind != PathKind::kRegular)
        std::cerr << "kymata-cli: cannot open " << args.file << ": "
                  << (kind == PathKind::kMissing ? std::strerror(ENOENT)
                                                 : "it is not a regular file")
                  << "\n";
    else if (!std::ifstream(args.file, std::ios::binary))
        std::cerr << "kymata-cli: cannot open " << args.file << ": " << std::strerror(errno)
                  << "\n";
    dsp.PrintEvents(true);
    bool ok = LoadDspProgram(*dsp.host, args.file);
    std::cout << (ok ? "ok" : "failed") << "\n";
    std::cout.flush();
    if (!ok) return kExitFailed;
    // A program the board does not run is no program loaded.
    if (dsp.emulated && dsp.emulated->state() != EmulatedBoard::State::Running) {
        std::cerr << "kymata-cli: the emulated board does not know this program and halted\n";
        return kExitFailed;
    }
    return kExitOk;
}

CommandRun DefineDspLoad(CLI::App& sub) {
    auto args = std::make_shared<DspLoadArgs>();
    sub.add_option("FILE", args->file, "the DSP program file (.LOD)")->required()->check(kFileName);
    AddDspOption(sub, &args->dsp);
    return [args] { return RunDspLoad(*args); };
}

} // namespace

KYMATA_CLI_COMMAND({"dsp-load",
                    "load a DSP program file into the board; prints each word sent, 'start' "
                    "and last 'ok' or 'failed' (exit 4, also for a board that halts)",
                    DefineDspLoad});

} // namespace kymata::cli
