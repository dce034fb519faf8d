// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/midi_message.h"

#include <cstddef>

namespace kymata {

MidiMessage ChannelMessage(const std::uint8_t* bytes, std::size_t size) {
    MidiMessage m;
    if (size == 0 || bytes[0] < 0x80 || bytes[0] >= 0xF0) return m;
    // Program change and channel pressure carry one data byte, the rest two.
    const std::uint8_t kind = bytes[0] & 0xF0;
    const std::size_t want = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    if (size < want) return m;
    for (std::size_t i = 1; i < want; ++i)
        if (bytes[i] >= 0x80) return m;
    for (std::size_t i = 0; i < want; ++i)
        m.bytes[i] = bytes[i];
    m.size = static_cast<std::uint8_t>(want);
    return m;
}

} // namespace kymata
