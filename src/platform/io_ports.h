// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Raw access to a range of the machine's I/O ports through the kernel's port
// permission (x86 Linux only). The process needs the right to use raw I/O
// ports (root or CAP_SYS_RAWIO).
#include <cstdint>
#include <memory>
#include <string>

namespace kymata::platform {

class IoPorts {
public:
    // Asks for the ports first .. first + count - 1. Null with the reason in
    // *error when refused or when the machine has no I/O port space.
    static std::unique_ptr<IoPorts> Open(std::uint16_t first, std::uint16_t count,
                                         std::string* error);
    // Gives the ports back.
    ~IoPorts();
    IoPorts(const IoPorts&) = delete;
    IoPorts& operator=(const IoPorts&) = delete;

    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);

private:
    IoPorts(std::uint16_t first, std::uint16_t count) : first_(first), count_(count) {}
    std::uint16_t first_;
    std::uint16_t count_;
};

} // namespace kymata::platform
