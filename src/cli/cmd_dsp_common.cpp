// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cmd_dsp_common.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace kymata::cli {

// The callback runs during parsing and only if --dsp was given, so *option otherwise stays as it
// was; the pointer must stay valid until then.
void AddDspOption(CLI::App& sub, std::optional<std::string>* option) {
    sub.add_option_function<std::string>(
           "--dsp", [option](const std::string& name) { *option = name; },
           "the DSP board: emulated, none or ports (else KYMATA_DSP, else emulated)")
        ->type_name("BOARD");
}

// A board name that is refused throws as a usage error, while ports that cannot be opened are
// reported on stderr and returned as kNoPorts.
DspCliBoard::OpenResult DspCliBoard::Open(const std::optional<std::string>& dspOption) {
    std::string error;
    if (!ChoosePortBackend(dspOption, std::getenv("KYMATA_DSP"), &backend, &error))
        throw CLI::ValidationError(error);
    OpenedBoard opened = OpenBoard(backend);
    if (!opened.io) {
        std::cerr << "kymata-cli: " << opened.error << "\n";
        return kNoPorts;
    }
    board = std::move(opened.io);
    emulated = opened.emulated;
    // The host talks to the recorder and the recorder to the board, so they are built in that
    // order and the board has to outlive both.
    recorder = std::make_unique<RecordingPort>(board.get());
    host = std::make_unique<DspHost>(*recorder);
    // The emulated board answers at once; a real one gets its full waits.
    if (emulated) host->setWait(nullptr);
    // The callback holds this, so the object must stay at its address while host can still call
    // it.
    host->setBeep([this] { ++timeouts; });
    host->findBoard();
    recorder->setBase(host->basePort());
    return kOpened;
}

void DspCliBoard::PrintEvents(bool printStart) {
    // printStart is captured by value because the listener runs after this call has returned.
    recorder->setListener([printStart](const PortEvent& e) {
        char line[16];
        switch (e.kind) {
        case PortEvent::Command:
            std::cout << "cmd " << e.value << "\n";
            break;
        case PortEvent::Word:
            // Only the low 24 bits are printed, as six hex digits: 0x1FF00A5 gives FF00A5.
            std::snprintf(line, sizeof line, "%06X", static_cast<unsigned>(e.value & 0xFFFFFF));
            std::cout << line << "\n";
            break;
        case PortEvent::Start:
            if (printStart) std::cout << "start\n";
            break;
        case PortEvent::Reset:
            break;
        }
    });
}

} // namespace kymata::cli
