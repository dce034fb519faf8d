// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Choosing the board backend: "--dsp=emulated|none|ports" on the command line,
// else the environment variable KYMATA_DSP, else the emulated board.
#include "core/dsp/port_io.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kymata {

enum class PortBackend { Emulated, None, Ports };

// "emulated", "none" or "ports"; nothing for any other text.
std::optional<PortBackend> ParsePortBackend(std::string_view text);
std::string PortBackendName(PortBackend backend);

// The board named by the --dsp option when it was given, else by KYMATA_DSP
// (env may be null or empty), else the emulated board. False with a message in
// *error naming where an unknown name came from.
bool ChoosePortBackend(const std::optional<std::string>& option, const char* env,
                       PortBackend* backend, std::string* error);

// Opens the ports of a real board; null with the reason in *error.
std::unique_ptr<PortIo> OpenRealPorts(std::string* error);

class EmulatedBoard;

// The board of a backend, for the desktop program and the command line alike.
// io is null only when a real board's ports cannot be had (error says why);
// emulated is the board in io when it is the emulated one, else null.
struct OpenedBoard {
    std::unique_ptr<PortIo> io;
    EmulatedBoard* emulated = nullptr;
    std::string error;
};
OpenedBoard OpenBoard(PortBackend backend);

} // namespace kymata
