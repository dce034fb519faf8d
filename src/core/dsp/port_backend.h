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

} // namespace kymata
