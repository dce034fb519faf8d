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

bool ChoosePortBackend(std::vector<std::string>& args, const char* env, PortBackend* backend,
                       std::string* error) {
    static constexpr std::string_view kOption = "--dsp=";
    std::optional<std::string> chosen;
    std::string origin;
    for (auto it = args.begin(); it != args.end();) {
        if (it->substr(0, kOption.size()) == kOption) {
            chosen = it->substr(kOption.size());
            origin = "--dsp";
            it = args.erase(it);
        } else {
            ++it;
        }
    }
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
