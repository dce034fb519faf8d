// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/midi_file.h"

#include "tests/core/engine/work_dir.h"
#include "tests/core/instrument/midi_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace kymata {
namespace {

using testing::Bytes;
using testing::SmfFile;
using testing::Track;

// An empty vector arrives as length 0, possibly with a null pointer; the "empty" case below relies
// on that being refused.
bool Parse(const Bytes& b, MidiFile& f, std::string& error) {
    return f.parse(b.data(), b.size(), error);
}

TEST(MidiFile, TypeZeroWithRunningStatusAndATempoChange) {
    // 96 ticks a quarter; 120 bpm, then 60 bpm from tick 192.
    Track t;
    // The arguments are a delta in ticks since the track's previous event, then the raw bytes. The
    // tempo is in microseconds a quarter, so 1000000 is 60 bpm.
    t.Event(0, {0x90, 60, 100})
        .Event(96, {62, 90}) // running status
        .Event(96, {0x80, 60, 0})
        .Tempo(0, 1000000)
        .Event(96, {0xB0, 64, 127})
        .Event(0, {0xE0, 0x00, 0x50})
        .Event(0, {0xC0, 5}); // one data byte
    MidiFile f;
    std::string error;
    ASSERT_TRUE(Parse(SmfFile(0, 96, {t.Chunk()}), f, error)) << error;
    EXPECT_EQ(f.format(), 0);
    const auto& e = f.events();
    // Seven calls wrote the track but six events come out: the tempo change shapes the times and
    // is not listed itself.
    ASSERT_EQ(e.size(), 6u);
    // Ticks 0, 96 and 192 run at 0.5 s a quarter. The last three events share tick 288, one
    // quarter of 1 s after the change at 192, so 1.0 + 1.0 = 2.0.
    const double expected[] = {0.0, 0.5, 1.0, 2.0, 2.0, 2.0};
    for (std::size_t i = 0; i < e.size(); ++i)
        EXPECT_DOUBLE_EQ(e[i].seconds, expected[i]) << i;
    // The second event was written without a status byte; the parser must store the one it
    // inherits, so that each event is complete by itself.
    EXPECT_EQ(e[1].bytes[0], 0x90);
    EXPECT_EQ(e[1].bytes[1], 62);
    // The size counts the status byte as well as the single data byte.
    EXPECT_EQ(e[5].size, 2);
    EXPECT_DOUBLE_EQ(f.lengthSeconds(), 2.0);
}

TEST(MidiFile, TypeOneMergesTracksOnTheTempoMapOfItsFirst) {
    Track tempo;
    // Tick 480 falls at 0.25 s, and tick 960 one slower quarter later, at 0.25 + 0.5 = 0.75 s.
    tempo.Tempo(0, 250000).Tempo(480, 500000); // 240 bpm for one quarter, then 120
    Track a, b;
    a.Event(480, {0x90, 60, 100}).Event(480, {0x80, 60, 0});
    b.Event(0, {0x91, 64, 80}).Event(960, {0x81, 64, 0});
    // Four bytes of id, a big-endian length of 2, then two bytes of content that the parser must
    // step over to find the next track.
    Bytes junk = {'X', 'F', 'I', 'H', 0, 0, 0, 2, 1, 2}; // an unknown chunk is skipped
    Bytes file = SmfFile(1, 480, {tempo.Chunk(), junk, a.Chunk(), b.Chunk()});
    // Byte 11 is the low byte of the header's track count, after the id (4), the header length
    // (4), the format (2) and the count's high byte.
    file[11] = 3; // three tracks, the unknown chunk not counted
    MidiFile f;
    std::string error;
    ASSERT_TRUE(Parse(file, f, error)) << error;
    ASSERT_EQ(f.events().size(), 4u);
    EXPECT_EQ(f.trackCount(), 3);
    const double seconds[] = {0.0, 0.25, 0.75, 0.75};
    // Tracks are numbered from 0 with the tempo track first, and the unknown chunk takes no
    // number. Both note-offs lie at tick 960, where the lower track comes first.
    const int tracks[] = {2, 1, 1, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(f.events()[i].seconds, seconds[i]) << i;
        EXPECT_EQ(f.events()[i].track, tracks[i]) << i;
    }
}

// Tempo changes from any track, events before, at and after each: a change at
// an event's tick acts from that tick on.
TEST(MidiFile, TempoChangesOfEveryTrackMakeOneMap) {
    Track first, second;
    first.Tempo(96, 1000000).Tempo(96, 250000); // ticks 96 and 192
    second
        .Event(48, {0x90, 60, 1})  // 0.25 s at 120 bpm
        .Event(48, {0x90, 61, 1})  // tick 96: 0.5 s
        .Tempo(0, 2000000)         // also tick 96: the later change wins
        .Event(48, {0x90, 62, 1})  // tick 144: 0.5 + 1.0
        .Event(48, {0x90, 63, 1})  // tick 192: 2.5
        .Event(96, {0x90, 64, 1}); // tick 288: 2.5 + 0.25
    MidiFile f;
    std::string error;
    ASSERT_TRUE(Parse(SmfFile(1, 96, {first.Chunk(), second.Chunk()}), f, error)) << error;
    // Tick 144 tells which change at tick 96 won: half a quarter at 2 s gives 0.5 + 1.0 = 1.5,
    // while the first track's 1 s would give 1.0.
    const double expected[] = {0.25, 0.5, 1.5, 2.5, 2.75};
    ASSERT_EQ(f.events().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_DOUBLE_EQ(f.events()[i].seconds, expected[i]) << i;
    EXPECT_DOUBLE_EQ(f.lengthSeconds(), 2.75);
}

TEST(MidiFile, DamagedFilesAreRefusedWithTheReason) {
    Track good;
    good.Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0});
    Bytes cut = SmfFile(0, 96, {good.Chunk()});
    // The chunk's length field still promises the bytes removed here.
    cut.resize(cut.size() - 6);
    Track noStatus;
    // 60 is below 0x80 and so a data byte, with no earlier status in the track to run on.
    noStatus.Event(0, {60, 100});
    Track badData;
    badData.Event(0, {0x90, 0xC0, 100});
    Track badDelta;
    badDelta.Event(0, {0x90, 60, 100});
    // Each delta byte carries seven bits, and a set top bit announces another. The format allows
    // four bytes, this one takes five.
    badDelta.data.insert(badDelta.data.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    Bytes missingTrack = SmfFile(1, 96, {});
    missingTrack[11] = 2; // announces two tracks
    Track halfEvent;
    // A note-on needs a velocity after the note number.
    halfEvent.Event(0, {0x90, 60});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    } const cases[] = {
        {"not midi", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "no MThd header"},
        {"empty", {}, "no MThd header"},
        {"cut short", cut, "runs past the end of the file"},
        {"missing track", missingTrack, "ends after 0 of its 2 tracks"},
        {"no status", SmfFile(0, 96, {noStatus.Chunk()}), "data without a status byte"},
        {"data above 127", SmfFile(0, 96, {badData.Chunk()}), "data byte above 127"},
        {"long delta", SmfFile(0, 96, {badDelta.Chunk(false)}), "damaged delta time"},
        {"event cut", SmfFile(0, 96, {halfEvent.Chunk(false)}), "ends inside an event"},
        {"type 0 with two tracks", SmfFile(0, 96, {good.Chunk(), good.Chunk()}), "one track"},
        {"type 2", SmfFile(2, 96, {good.Chunk()}), "type 2 are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFile f;
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, f, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The "long delta" track holds a good note before the damage, so this also checks that
        // events already read are not left behind.
        EXPECT_TRUE(f.events().empty());
    }
}

// Only a plain file is read: a folder or a FIFO is refused at once (a FIFO
// would block the reader for ever).
class MidiFileLoad : public testing::WorkDirTest {};

TEST_F(MidiFileLoad, RefusesWhatIsNoPlainFile) {
    Track t;
    t.Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0});
    WriteAll("song.mid", SmfFile(0, 96, {t.Chunk()}));
    std::filesystem::create_directory("folder.mid");
    ASSERT_EQ(mkfifo("fifo.mid", 0600), 0);
    // The same object serves every load below: after the good song, a refused load must also drop
    // the two events it held.
    MidiFile f;
    std::string error;
    ASSERT_TRUE(f.load("song.mid", error)) << error;
    EXPECT_EQ(f.events().size(), 2u);
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {{"folder.mid", "folder.mid: it is a directory"},
                 {"fifo.mid", "fifo.mid: it is not a regular file"},
                 {"none.mid", "none.mid: No such file or directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        error.clear();
        EXPECT_FALSE(f.load(c.path, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(f.events().empty());
    }
}

TEST(MidiFile, FramesRoundToTheNearestSample) {
    EXPECT_EQ(MidiFrame(0.0, 48000), 0);
    EXPECT_EQ(MidiFrame(0.5, 48000), 24000);
    // At 48 kHz 1/96000 s is half a sample: 0.4995 of a sample rounds down to 0, and 0.5005 up to
    // 1.
    EXPECT_EQ(MidiFrame(1.0 / 96000 * 0.999, 48000), 0);
    EXPECT_EQ(MidiFrame(1.0 / 96000 * 1.001, 48000), 1);
}

} // namespace
} // namespace kymata
