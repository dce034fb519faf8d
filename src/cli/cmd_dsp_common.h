// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board the DSP subcommands talk to, chosen by --dsp= or KYMATA_DSP, with
// a recorder in front of it that prints what the host sends.
#include "core/dsp/dsp_host.h"
#include "core/dsp/emulated_board.h"
#include "core/dsp/port_backend.h"
#include "core/dsp/recording_port.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

namespace kymata::cli {

// Adds "--dsp BOARD" to sub, filling *option when it is given.
void AddDspOption(CLI::App& sub, std::optional<std::string>* option);

struct DspCliBoard {
    PortBackend backend = PortBackend::Emulated;
    std::unique_ptr<PortIo> board;     // the backend
    EmulatedBoard* emulated = nullptr; // the board when it is the emulated one
    std::unique_ptr<RecordingPort> recorder;
    std::unique_ptr<DspHost> host;
    long timeouts = 0; // words the board did not take in time

    enum OpenResult { kOpened, kNoPorts };
    // Opens the board named by the --dsp option (when given) or KYMATA_DSP.
    // Ports that cannot be had are told on stderr; an unknown board name
    // throws CLI::ValidationError.
    OpenResult Open(const std::optional<std::string>& dspOption);
    // Prints "cmd N" for commands and six hex digits for words from now on;
    // with printStart also "start" for the start write.
    void PrintEvents(bool printStart);
};

} // namespace kymata::cli
