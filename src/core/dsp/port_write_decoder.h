// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the host's writes to the board's registers mean: the start through the
// control register, a host command, a 24-bit word completed by the write to
// the low data register, a reset. The emulated board acts on them; the
// recording port logs them.
#include "core/dsp/port_io.h"

#include <cstdint>
#include <optional>

namespace kymata {

struct PortEvent {
    enum Kind { Command, Word, Start, Reset } kind;
    std::uint32_t value; // command number, word, or the byte written

    friend bool operator==(const PortEvent&, const PortEvent&) = default;
};

class PortWriteDecoder {
public:
    // A write of value to register offset (0 .. 15 from the board's base):
    // the event it completes, if any. A command's number is the byte without
    // kCommandFlag, whether or not the byte carried it.
    std::optional<PortEvent> decode(std::uint16_t offset, std::uint8_t value);

private:
    std::uint8_t data_[3] = {0, 0, 0}; // high, middle and low byte of the word
};

} // namespace kymata
