// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One short MIDI channel message as it travels from a MIDI port to the voices.
#include <cstddef>
#include <cstdint>

namespace kymata {

struct MidiMessage {
    std::uint8_t bytes[3] = {0, 0, 0};
    std::uint8_t size = 0; // 1 to 3; 0 is no message
};

// The message for bytes[0..size) when it is a channel message the instrument can
// use (note on/off, controller, pitch bend, ...); size 0 for anything else
// (system exclusive, clock, active sensing), which the voices do not need.
MidiMessage ChannelMessage(const std::uint8_t* bytes, std::size_t size);

} // namespace kymata
