/*
 * Gives access to a real board's ports through the kernel's ioperm on x86 Linux; elsewhere a stub
 * whose Open always fails takes its place. Open must succeed before any port access, and the
 * destructor gives the permission back.
 */
#include "core/dsp/linux_ports.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#define KYMATA_HAVE_PORT_IO 1
#include <sys/io.h>

#include <cerrno>
#include <cstring>
#endif

namespace kymata {

namespace {
constexpr unsigned long kFirstPort = 0x300;
// 288 ports: the last base, 0x410, plus its sixteen registers ends at 0x41F.
constexpr unsigned long kPortCount = 0x420 - 0x300;
} // namespace

#if KYMATA_HAVE_PORT_IO

std::unique_ptr<LinuxPorts> LinuxPorts::Open(std::string* error) {
    if (ioperm(kFirstPort, kPortCount, 1) != 0) {
        // Saved at once, because building the message may overwrite errno.
        int e = errno;
        if (error) {
            *error = "cannot use the I/O ports 0x300-0x41F of a DSP board: ";
            *error += std::strerror(e);
            if (e == EPERM)
                *error += " (run with raw I/O permission, e.g. as root or with CAP_SYS_RAWIO)";
        }
        return nullptr;
    }
    return std::unique_ptr<LinuxPorts>(new LinuxPorts);
}

LinuxPorts::~LinuxPorts() {
    // ioperm acts on the calling thread, so this revokes the permission only for the thread that
    // destroys the object.
    ioperm(kFirstPort, kPortCount, 0);
}

std::uint8_t LinuxPorts::in(std::uint16_t port) {
    return inb(port);
}

void LinuxPorts::out(std::uint16_t port, std::uint8_t value) {
    outb(value, port);
}

#else

std::unique_ptr<LinuxPorts> LinuxPorts::Open(std::string* error) {
    if (error) *error = "real DSP board ports are only available on x86 Linux";
    return nullptr;
}

LinuxPorts::~LinuxPorts() = default;
std::uint8_t LinuxPorts::in(std::uint16_t) {
    return 0xFF;
}
void LinuxPorts::out(std::uint16_t, std::uint8_t) {}

#endif

} // namespace kymata
