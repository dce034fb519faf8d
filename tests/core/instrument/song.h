// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The song of the instrument tests: single notes, a chord, and a few controllers,
// written as a type 1 MIDI file around a root note.
#include "core/instrument/midi_file.h"

#include "tests/core/instrument/midi_bytes.h"

#include <gtest/gtest.h>

namespace kymata::testing {

// At 120 beats a minute and 480 ticks a quarter, 960 ticks are a second.
struct SongNote {
    int note;
    double on, off; // seconds
};

// Two single notes, then a three-note chord; a note too high to play at 2.6 s.
inline std::vector<SongNote> SongNotes(int root) {
    return {{root - 5, 0.25, 0.75}, {root + 3, 1.0, 1.5},  {root, 1.75, 2.5},
            {root + 4, 1.75, 2.5},  {root + 7, 1.75, 2.5}, {127, 2.6, 2.7}};
}

inline Bytes SongBytes(int root) {
    Track tempo;
    tempo.Tempo(0, 500000);
    // Every note on its own track, as many files have them.
    std::vector<Bytes> chunks = {tempo.Chunk()};
    for (const SongNote& n : SongNotes(root)) {
        Track t;
        const auto on = static_cast<std::uint32_t>(n.on * 960 + 0.5);
        const auto off = static_cast<std::uint32_t>(n.off * 960 + 0.5);
        t.Event(on, {0x90, static_cast<std::uint8_t>(n.note), 100})
            .Event(off - on, {0x80, static_cast<std::uint8_t>(n.note), 64});
        chunks.push_back(t.Chunk());
    }
    Bytes b = {'M',  'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(chunks.size()),
               0x01, 0xE0};
    for (const Bytes& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

inline MidiFile Song(int root) {
    MidiFile f;
    std::string error;
    const Bytes b = SongBytes(root);
    EXPECT_TRUE(f.parse(b.data(), b.size(), error)) << error;
    return f;
}

} // namespace kymata::testing
