// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/port_write_decoder.h"

namespace kymata {

using namespace dspport;

// Turns single register writes into events. The high and middle data bytes are only stored; the
// low write completes the word, so it must come last: 0x12, 0x34, 0x56 give 0x123456. Stored bytes
// persist, so a further low write alone reuses the old upper two.
std::optional<PortEvent> PortWriteDecoder::decode(std::uint16_t offset, std::uint8_t value) {
    switch (offset) {
    case kControl:
        return PortEvent{PortEvent::Start, value};
    case kCommand:
        return PortEvent{PortEvent::Command, static_cast<std::uint32_t>(value & 0x7F)};
    case kDataHigh:
        data_[0] = value;
        return std::nullopt;
    case kDataMid:
        data_[1] = value;
        return std::nullopt;
    case kDataLow:
        data_[2] = value;
        return PortEvent{PortEvent::Word, static_cast<std::uint32_t>(data_[0]) << 16 |
                                              static_cast<std::uint32_t>(data_[1]) << 8 | data_[2]};
    case kReset:
        return PortEvent{PortEvent::Reset, value};
    default:
        return std::nullopt;
    }
}

} // namespace kymata
