#pragma once
// Choosing the board backend: "--dsp=emulated|none|ports" on the command line,
// else the environment variable KYMATA_DSP, else the emulated board.
#include "core/dsp/port_io.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kymata {

enum class PortBackend { Emulated, None, Ports };

// "emulated", "none" or "ports"; nothing for any other text.
std::optional<PortBackend> ParsePortBackend(std::string_view text);
std::string PortBackendName(PortBackend backend);

// Finds and removes a "--dsp=NAME" argument (the last one counts). Without
// one, KYMATA_DSP (env may be null) decides, then the default. False with a
// message in *error for an unknown name.
bool ChoosePortBackend(std::vector<std::string>& args, const char* env, PortBackend* backend,
                       std::string* error);

// Opens the ports of a real board; null with the reason in *error.
std::unique_ptr<PortIo> OpenRealPorts(std::string* error);

} // namespace kymata
