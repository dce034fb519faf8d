// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/plugin/test_song.h"

#include <fstream>

namespace kymata::testing {
namespace {

constexpr std::uint32_t kTicksPerQuarter = 480;
// The tempo bytes in WriteSmf and kSongRate must agree with this: half a second is 24000 frames,
// and 24000 / 480 ticks is 50.
constexpr std::uint32_t kFramesPerTick = 50; // 0.5 s a quarter at 48 kHz

// Splits value into groups of seven bits, lowest first, then writes them back highest first. 200
// becomes 0x81 0x48. The loop runs at least once, so 0 still yields one byte, and five bytes are
// enough for 32 bits.
void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    // Bit 0x80 says that another byte follows, so the last byte goes out without it.
    while (n > 0) {
        const std::uint8_t b = bytes[--n];
        out.push_back(n > 0 ? static_cast<std::uint8_t>(b | 0x80) : b);
    }
}

// Keeps the low bytes of value, most significant first: 480 in two bytes is 0x01 0xE0.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

// Events must stay in order of frame, since WriteSmf stores the distance from one to the next.
// Events may share a frame, as the chord's three notes do at tick 720.
std::vector<TimedMidi> TestSong() {
    auto at = [](std::uint32_t tick) { return tick * kFramesPerTick; };
    return {
        {at(7), {0x90, 60, 100}},      {at(400), {0x80, 60, 0}},    {at(410), {0x90, 64, 80}},
        {at(420), {0xB0, 1, 90}},  // left fader
        {at(450), {0xB0, 11, 30}}, // right fader
        {at(500), {0xE0, 0x00, 0x50}}, {at(700), {0x80, 64, 0}},    {at(701), {0xE0, 0x00, 0x40}},
        {at(720), {0x90, 60, 110}},    {at(720), {0x90, 64, 110}},  {at(720), {0x90, 67, 110}},
        {at(900), {0xB0, 64, 127}}, // sustain holds the chord's note-offs
        {at(1000), {0x80, 60, 0}},     {at(1000), {0x80, 64, 0}},   {at(1000), {0x80, 67, 0}},
        {at(1200), {0xB0, 64, 0}},     {at(1213), {0x90, 55, 127}}, {at(1500), {0x80, 55, 0}},
    };
}

bool WriteSmf(const std::filesystem::path& path, const std::vector<TimedMidi>& events) {
    std::vector<std::uint8_t> track;
    PutVarLen(track, 0);
    track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500000 us a quarter
    std::uint32_t tick = 0;
    for (const TimedMidi& e : events) {
        const std::uint32_t t = e.frame / kFramesPerTick;
        // The delta from the previous event: ticks 7 and then 400 give 7 and 393. The subtraction
        // is unsigned, so an event earlier than its predecessor would wrap to a huge delta.
        PutVarLen(track, t - tick);
        tick = t;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    PutVarLen(track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    PutBigEndian(file, 6, 4);
    PutBigEndian(file, 0, 2); // type 0
    PutBigEndian(file, 1, 2);
    PutBigEndian(file, kTicksPerQuarter, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The chunk's length comes before its data, which is why the track is built in a buffer of its
    // own first.
    PutBigEndian(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());

    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

} // namespace kymata::testing
