// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard MIDI Files written byte by byte for the tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kymata::testing {

using Bytes = std::vector<std::uint8_t>;

// Writes v in groups of 7 bits, highest first, with the top bit set on all but the last byte: 200
// becomes 0x81 0x48. The groups are collected lowest first and so written out backwards. Five
// bytes hold any 32-bit value, and 0 still gives one byte.
inline void PutVlq(Bytes& b, std::uint32_t v) {
    std::uint8_t tmp[5];
    int n = 0;
    do {
        tmp[n++] = v & 0x7F;
        v >>= 7;
    } while (v != 0);
    while (n-- > 0)
        b.push_back(static_cast<std::uint8_t>(tmp[n] | (n > 0 ? 0x80 : 0)));
}

// High byte first; bits beyond the given number of bytes are dropped. 500000 in 3 bytes is 07 A1
// 20.
inline void PutBe(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A track being written: events with delta times, then end of track.
struct Track {
    Bytes data;
    Track& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
        PutVlq(data, delta);
        data.insert(data.end(), bytes);
        return *this;
    }
    Track& Tempo(std::uint32_t delta, std::uint32_t microsPerQuarter) {
        PutVlq(data, delta);
        data.insert(data.end(), {0xFF, 0x51, 0x03});
        PutBe(data, microsPerQuarter, 3);
        return *this;
    }
    // Works on a copy, so the track can still grow afterwards. The length counts the end marker:
    // an empty track gives 4.
    Bytes Chunk(bool endOfTrack = true) const {
        Bytes body = data;
        if (endOfTrack) body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        Bytes b = {'M', 'T', 'r', 'k'};
        PutBe(b, static_cast<std::uint32_t>(body.size()), 4);
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }
};

// Each track must be a complete chunk, as Chunk returns it.
inline Bytes SmfFile(int format, int division, std::initializer_list<Bytes> tracks) {
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    PutBe(b, static_cast<std::uint32_t>(format), 2);
    PutBe(b, static_cast<std::uint32_t>(tracks.size()), 2);
    PutBe(b, static_cast<std::uint32_t>(division), 2);
    for (const Bytes& t : tracks)
        b.insert(b.end(), t.begin(), t.end());
    return b;
}

} // namespace kymata::testing
