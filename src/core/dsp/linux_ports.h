#pragma once
// Real I/O ports for a real board, through the kernel's port permission
// (x86 Linux only). The process needs the right to use raw I/O ports (root
// or CAP_SYS_RAWIO); without it Open says so and returns null.
#include "core/dsp/port_io.h"

#include <memory>
#include <string>

namespace kymata {

class LinuxPorts final : public PortIo {
public:
    // Asks for the ports 0x300 to 0x41F (every base the scan tries, with its
    // sixteen registers). Null with the reason in *error when refused or
    // when the machine has no I/O port space.
    static std::unique_ptr<LinuxPorts> Open(std::string* error);
    ~LinuxPorts() override;

    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;

private:
    LinuxPorts() = default;
};

} // namespace kymata
