// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/io_ports.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
// Reads and writes x86 I/O ports directly once ioperm() has granted the range, which the
// destructor gives back. Elsewhere a second set of definitions makes Open() fail, so no IoPorts
// object exists there.
#define KYMATA_HAVE_PORT_IO 1
#include <sys/io.h>

#include <cerrno>
#include <cstring>
#endif

namespace kymata::platform {

#if KYMATA_HAVE_PORT_IO

std::unique_ptr<IoPorts> IoPorts::Open(std::uint16_t first, std::uint16_t count,
                                       std::string* error) {
    // The kernel grants the ports to the calling thread; threads already running gain nothing from
    // it.
    if (ioperm(first, count, 1) != 0) {
        // Saved at once, since the string work below may change errno.
        const int e = errno;
        if (error) {
            *error = std::strerror(e);
            if (e == EPERM)
                *error += " (run with raw I/O permission, e.g. as root or with CAP_SYS_RAWIO)";
        }
        return nullptr;
    }
    return std::unique_ptr<IoPorts>(new IoPorts(first, count));
}

IoPorts::~IoPorts() {
    ioperm(first_, count_, 0);
}

std::uint8_t IoPorts::in(std::uint16_t port) {
    return inb(port);
}

void IoPorts::out(std::uint16_t port, std::uint8_t value) {
    // outb() takes the value first and the port second.
    outb(value, port);
}

#else

std::unique_ptr<IoPorts> IoPorts::Open(std::uint16_t, std::uint16_t, std::string* error) {
    if (error) *error = "real I/O ports are only available on x86 Linux";
    return nullptr;
}

IoPorts::~IoPorts() = default;
std::uint8_t IoPorts::in(std::uint16_t) {
    return 0xFF;
}
void IoPorts::out(std::uint16_t, std::uint8_t) {}

#endif

} // namespace kymata::platform
