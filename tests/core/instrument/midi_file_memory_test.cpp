// SPDX-License-Identifier: GPL-3.0-or-later
// A song takes little more memory than its file, however densely it packs its
// events: the events are made from the file's bytes as they are walked.
#include "core/instrument/midi_file.h"

#include "tests/core/engine/work_dir.h"
#include "tests/core/instrument/midi_bytes.h"
#include "tests/support/peak_allocation.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

using testing::Bytes;
using testing::SmfFile;
using testing::Track;

class MidiFileMemory : public testing::WorkDirTest {};

TEST_F(MidiFileMemory, ASongTakesAtMostTwiceItsFileSize) {
    if (!testing::PeakAllocation::available())
        GTEST_SKIP() << "peak memory is measured through the address sanitizer's hooks";
    // Program changes in running status with no delta: two bytes an event, the
    // densest a file can be; a second track of notes to merge with.
    constexpr int kEvents = 1 << 20;
    Track dense, notes;
    dense.Event(0, {0xC0, 1});
    for (int i = 1; i < kEvents; ++i)
        dense.data.insert(dense.data.end(), {0x00, static_cast<std::uint8_t>(i & 0x7F)});
    for (int i = 0; i < 64; ++i)
        notes.Event(i == 0 ? 0 : 1, {0x91, 60, 100});
    const Bytes file = SmfFile(1, 96, {dense.Chunk(), notes.Chunk()});
    WriteAll("dense.mid", file);

    MidiFile song;
    std::string error;
    std::size_t events = 0;
    {
        testing::PeakAllocation peak;
        ASSERT_TRUE(song.load("dense.mid", error)) << error;
        MidiFile::Cursor cursor(song);
        MidiEvent e;
        std::int64_t lastTick = 0;
        while (cursor.next(e)) {
            ASSERT_GE(e.tick, lastTick);
            lastTick = e.tick;
            ++events;
        }
        EXPECT_LE(peak.peak(), 2 * file.size()) << "file of " << file.size() << " bytes";
    }
    EXPECT_EQ(events, static_cast<std::size_t>(kEvents + 64));
    EXPECT_EQ(song.eventCount(), events);
}

} // namespace
} // namespace kymata
