#include "core/dsp/port_backend.h"

#include "core/dsp/linux_ports.h"

namespace kymata {

std::optional<PortBackend> ParsePortBackend(std::string_view text) {
    if (text == "emulated") return PortBackend::Emulated;
    if (text == "none") return PortBackend::None;
    if (text == "ports") return PortBackend::Ports;
    return std::nullopt;
}

std::string PortBackendName(PortBackend backend) {
    switch (backend) {
    case PortBackend::Emulated:
        return "emulated";
    case PortBackend::None:
        return "none";
    case PortBackend::Ports:
        return "ports";
    }
    return "emulated";
}

bool ChoosePortBackend(const std::optional<std::string>& option, const char* env,
                       PortBackend* backend, std::string* error) {
    std::optional<std::string> chosen = option;
    std::string origin = "--dsp";
    if (!chosen && env && *env) {
        chosen = env;
        origin = "KYMATA_DSP";
    }
    if (!chosen) {
        *backend = PortBackend::Emulated;
        return true;
    }
    if (auto b = ParsePortBackend(*chosen)) {
        *backend = *b;
        return true;
    }
    if (error)
        *error =
            "unknown DSP board '" + *chosen + "' in " + origin + " (use emulated, none or ports)";
    return false;
}

std::unique_ptr<PortIo> OpenRealPorts(std::string* error) {
    return LinuxPorts::Open(error);
}

} // namespace kymata
