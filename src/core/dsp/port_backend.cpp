// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/port_backend.h"

#include "core/dsp/emulated_board.h"
#include "core/dsp/null_board.h"
#include "platform/io_ports.h"

namespace kymata {

namespace {

// Every base the scan tries, with its sixteen registers.
constexpr std::uint16_t kFirstPort = 0x300;
// 0x120, or 288 ports, so the last one is 0x41F.
constexpr std::uint16_t kPortCount = 0x420 - 0x300;

// The board's ports as the machine has them.
class RealPorts final : public PortIo {
public:
    // Takes ownership of the ports, which must not be null: in and out use them without a check.
    explicit RealPorts(std::unique_ptr<platform::IoPorts> ports) : ports_(std::move(ports)) {}
    std::uint8_t in(std::uint16_t port) override { return ports_->in(port); }
    void out(std::uint16_t port, std::uint8_t value) override { ports_->out(port, value); }

private:
    std::unique_ptr<platform::IoPorts> ports_;
};

} // namespace

// The match is exact and case-sensitive, so "Ports" and an empty text both give nullopt.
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
    // Reached only by a value outside the enumerators.
    return "emulated";
}

// The option wins over the environment, whose value is then not even parsed. On failure *backend
// keeps its old value.
bool ChoosePortBackend(const std::optional<std::string>& option, const char* env,
                       PortBackend* backend, std::string* error) {
    std::optional<std::string> chosen = option;
    std::string origin = "--dsp";
    // An empty variable counts as unset, whereas an empty option still goes to the parser and is
    // refused.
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
    std::string why;
    auto ports = platform::IoPorts::Open(kFirstPort, kPortCount, &why);
    if (!ports) {
        if (error) *error = "cannot use the I/O ports 0x300-0x41F of a DSP board: " + why;
        return nullptr;
    }
    return std::make_unique<RealPorts>(std::move(ports));
}

OpenedBoard OpenBoard(PortBackend backend) {
    OpenedBoard opened;
    switch (backend) {
    case PortBackend::Emulated: {
        auto board = std::make_unique<EmulatedBoard>();
        // The pointer is taken before the move empties board. It does not own the board and is
        // valid only while opened.io keeps it alive.
        opened.emulated = board.get();
        opened.io = std::move(board);
        break;
    }
    case PortBackend::None:
        opened.io = std::make_unique<NullBoard>();
        break;
    case PortBackend::Ports:
        // A refusal leaves io null and the reason in opened.error, so the caller has to test io
        // before using it.
        opened.io = OpenRealPorts(&opened.error);
        break;
    }
    return opened;
}

} // namespace kymata
