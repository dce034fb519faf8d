// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audio/wave_player.h"
#include "tests/core/audio/recording_wave_device.h"
#include "tests/core/audio/wav_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace kymata {
namespace {

using testing::BuildWav;
using testing::RecordingWaveDevice;
using testing::TempWav;
using testing::WavSpec;
using testing::WithSamples;
using Calls = std::vector<std::string>;

// Drives PlayWaveFile against a RecordingWaveDevice, which logs each device call as text and
// collects the bytes written. The expected path is: check the file, ask for the device count and
// the caps of the highest device, open, set the volume, feed two buffers in turn, reset, close.
// The tests cut this path short at different points and compare the log, the bytes and the result
// code. A process-wide playing state, seen through SoundPlaying and StopPlaying, is shared by the
// plays, so the tests also check that it is released after each one.
struct DeviceCase {
    const char* name;
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint16_t bits;
    unsigned count;
    std::uint32_t flags;
    PlayResult code;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayerDeviceCheck : public ::testing::TestWithParam<DeviceCase> {};

// Runs one sound format against one set of capability flags. The device log tells how far the
// player got, so a refusal must show in the log as well as in the code.
TEST_P(PlayerDeviceCheck, AcceptsOnlyWhatTheHighestDeviceFeatures) {
    const DeviceCase& c = GetParam();
    WavSpec s;
    s.rate = c.rate;
    s.channels = c.channels;
    s.bits = c.bits;
    TempWav file(BuildWav(WithSamples(s, 8)));
    RecordingWaveDevice device;
    device.count = c.count;
    device.flags = c.flags;

    EXPECT_EQ(PlayWaveFile(file.path(), device, {}), c.code);
    // The playing state has to be given back on a refusal too, or the next play would be answered
    // with kPlayBusy.
    EXPECT_FALSE(SoundPlaying());
    ASSERT_FALSE(device.calls.empty());
    EXPECT_EQ(device.calls[0], "count");
    if (c.count > 0) {
        // Devices are numbered from 0, so with three of them the log must read "caps 2". With none
        // there is no caps call at all.
        EXPECT_EQ(device.calls[1], "caps " + std::to_string(c.count - 1));
    }
    // The count and caps queries fill the first two entries, so a third entry means that the
    // player went on to open the device.
    const bool opened = device.calls.size() > 2;
    EXPECT_EQ(opened, c.code == kPlayOk);
    if (opened) {
        EXPECT_EQ(device.calls.back(), "close");
    }
}

// At 11025 Hz an 8-bit sound needs its own flag, but at 22050 and 44100 Hz it is accepted by the
// 16-bit flag with the same channel count. So mono 8-bit at 22050 Hz passes with 0x0040 and is
// refused with 0x0010. The rows with 0x0FFF show that a rate, sample width or channel count
// outside the table is refused whatever the flags say.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerDeviceCheck,
    ::testing::ValuesIn(std::vector<DeviceCase>{
        {"Mono8At11025WithItsFlag", 11025, 1, 8, 1, 0x0001, kPlayOk},
        {"Mono8At11025WithoutItsFlag", 11025, 1, 8, 1, 0x0FFE, kPlayNotSupported},
        {"Stereo16At11025WithItsFlag", 11025, 2, 16, 1, 0x0008, kPlayOk},
        {"Stereo16At11025WithMonoFlagOnly", 11025, 2, 16, 1, 0x0004, kPlayNotSupported},
        {"Stereo16At22050", 22050, 2, 16, 1, 0x0080, kPlayOk},
        {"Mono8At22050PassesOn16BitFlag", 22050, 1, 8, 1, 0x0040, kPlayOk},
        {"Mono8At22050Needs16BitFlag", 22050, 1, 8, 1, 0x0010, kPlayNotSupported},
        {"Stereo8At44100PassesOn16BitFlag", 44100, 2, 8, 1, 0x0800, kPlayOk},
        {"Stereo8At44100Needs16BitFlag", 44100, 2, 8, 1, 0x0200, kPlayNotSupported},
        {"Mono16At44100", 44100, 1, 16, 1, 0x0400, kPlayOk},
        {"Rate48000", 48000, 2, 16, 1, 0x0FFF, kPlayNotSupported},
        {"Rate11025PlusOne", 11026, 1, 8, 1, 0x0FFF, kPlayNotSupported},
        {"TwelveBitAt11025", 11025, 1, 12, 1, 0x0FFF, kPlayNotSupported},
        {"ThreeChannels", 44100, 3, 16, 1, 0x0FFF, kPlayNotSupported},
        {"NoDevices", 22050, 2, 16, 0, 0x0FFF, kPlayNotSupported},
        {"HighestOfThreeDevicesDecides", 22050, 2, 16, 3, 0x0080, kPlayOk},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The header is judged before the first device call, so a bad file gives its own code even when
// the device could not have played it either. The empty log proves the order.
TEST(Player, FileFaultsStopBeforeTheDeviceIsAsked) {
    WavSpec list = WithSamples({}, 8);
    list.chunkBeforeData = "LIST";
    WavSpec floatTag = WithSamples({}, 8);
    floatTag.formatTag = 3;
    TempWav listFile(BuildWav(list));
    TempWav floatFile(BuildWav(floatTag));
    const struct {
        std::string path;
        PlayResult code;
    } cases[] = {
        {listFile.path(), kPlayNotPcm},
        {floatFile.path(), kPlayNotPcm},
        {"/nonexistent/kymata/none.wav", kPlayFileNotFound},
        {KYMATA_SOURCE_DIR, kPlayFileNotFound}, // a folder
    };
    for (const auto& c : cases) {
        RecordingWaveDevice device;
        EXPECT_EQ(PlayWaveFile(c.path, device, {}), c.code) << c.path;
        EXPECT_TRUE(device.calls.empty()) << c.path;
        EXPECT_FALSE(SoundPlaying());
    }
}

TEST(Player, DeviceThatCannotBeOpenedIsInUseAndNotClosed) {
    TempWav file(BuildWav(WithSamples({}, 8)));
    RecordingWaveDevice device;
    device.openSucceeds = false;
    EXPECT_EQ(PlayWaveFile(file.path(), device, {}), kPlayDeviceInUse);
    // The open entry lists format tag, channels, rate, bytes per second, block size and bits:
    // 22050 frames of 4 bytes make 88200. Comparing the whole log also proves that no close
    // follows a failed open.
    EXPECT_EQ(device.calls, (Calls{"count", "caps 0", "open 1 2 22050 88200 4 16"}));
    EXPECT_FALSE(SoundPlaying());
}

// An output that goes away while it plays (the sound server ended, or it took
// nothing for so long that the device gave up) is no success: the rest is not
// played and the code is that of an output that cannot be used.
TEST(Player, OutputLostWhilePlayingIsReportedAndStopsThePlay) {
    // 300000 bytes make four chunks of 64000 and one of 44000, so a loss at write 1, 2 or 3 leaves
    // data that must not be sent.
    TempWav file(BuildWav(WithSamples({}, 300000)));
    for (int lostAt : {1, 2, 3}) {
        RecordingWaveDevice device;
        device.lostAtWrite = lostAt;
        EXPECT_EQ(PlayWaveFile(file.path(), device, {}), kPlayDeviceInUse) << lostAt;
        // The recorder counts the chunk on which the output was lost, so a loss at write 2 leaves
        // 128000 bytes.
        EXPECT_EQ(device.written.size(), 64000u * static_cast<unsigned>(lostAt)) << lostAt;
        ASSERT_GE(device.calls.size(), 2u);
        // Even a lost device is reset before it is closed, the same ending as after a complete
        // play.
        EXPECT_EQ(device.calls[device.calls.size() - 2], "reset");
        EXPECT_EQ(device.calls.back(), "close");
        EXPECT_FALSE(SoundPlaying());
    }
}

// A stop asked for while the sound plays (from the wait hook, as a key would)
// drops what is queued and plays nothing more; the play counts as done.
TEST(Player, StopFromTheWaitHookEndsThePlayAtOnce) {
    TempWav file(BuildWav(WithSamples({}, 300000)));
    RecordingWaveDevice device;
    // Each buffer has to be polled several times before it counts as done, which gives the wait
    // hook a second call while both buffers are still queued.
    device.pollsUntilDone = 3;
    int waits = 0;
    EXPECT_EQ(PlayWaveFile(file.path(), device,
                           [&] {
                               // The stop comes from inside PlayWaveFile, on the same thread, so
                               // the player has to look at the request again after the hook
                               // returns.
                               if (++waits == 2) StopPlaying();
                           }),
              kPlayOk);
    // Both buffers were out; the third chunk was never written.
    EXPECT_EQ(device.written.size(), 2u * 64000u);
    ASSERT_GE(device.calls.size(), 2u);
    // A play that runs to its end resets once, as the PlayerBuffers sequences show. The extra
    // reset here is the one that drops the queued buffers.
    EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "reset"), 2);
    EXPECT_EQ(device.calls.back(), "close");
    EXPECT_FALSE(SoundPlaying());
    // The next play is not stopped by the last one's request.
    RecordingWaveDevice next;
    EXPECT_EQ(PlayWaveFile(file.path(), next, {}), kPlayOk);
    EXPECT_EQ(next.written.size(), 300000u);
    // Nothing plays: nothing to stop, and nothing left behind.
    StopPlaying();
    // A stop with no play running must not be remembered, or this play would end early.
    RecordingWaveDevice after;
    EXPECT_EQ(PlayWaveFile(file.path(), after, {}), kPlayOk);
    EXPECT_EQ(after.written.size(), 300000u);
}

struct SequenceCase {
    const char* name;
    std::uint32_t dataBytes; // D in the file
    std::size_t sampleBytes; // what the file really holds after the chunk header
    Calls playing;           // the calls between volume and reset
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayerBuffers : public ::testing::TestWithParam<SequenceCase> {};

// Compares the complete device log with the expected one. The calls around the buffers are the
// same in each case, so a case lists only what lies between volume and reset.
TEST_P(PlayerBuffers, AlternateInChunksOfAtMost64000Bytes) {
    const SequenceCase& c = GetParam();
    WavSpec s = WithSamples({}, c.sampleBytes);
    // Sets the size in the chunk header apart from the number of bytes present, so the two can
    // disagree.
    s.dataBytes = c.dataBytes;
    TempWav file(BuildWav(s));
    RecordingWaveDevice device;
    int waits = 0;

    EXPECT_EQ(PlayWaveFile(file.path(), device, [&] { ++waits; }), kPlayOk);

    Calls expected = {"count", "caps 0", "open 1 2 22050 88200 4 16", "volume ffff ffff"};
    expected.insert(expected.end(), c.playing.begin(), c.playing.end());
    expected.push_back("reset");
    expected.push_back("close");
    EXPECT_EQ(device.calls, expected);
    // The player stops at whichever ends first, the declared size or the file. With 200000
    // declared and 70000 present it plays 70000.
    const std::size_t played = std::min<std::size_t>(c.dataBytes, c.sampleBytes);
    EXPECT_EQ(device.written,
              std::vector<std::uint8_t>(s.samples.begin(), s.samples.begin() + played));
    // Every "not yet" from the device was answered by one call of the wait hook.
    EXPECT_EQ(waits, device.notDoneAnswers);
    EXPECT_FALSE(SoundPlaying());
}

// 200000 bytes are three chunks of 64000 and one of 8000, sent through b1, b2, b1, b2. A buffer is
// unprepared before it is prepared again, and at the end both are released in the order they were
// written. An empty data chunk still opens and closes the device but prepares no buffer. The size
// 0x80000001 would be negative as a signed 32-bit number, so it has to stay unsigned for the 10
// bytes to be played.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PlayerBuffers,
    ::testing::ValuesIn(std::vector<SequenceCase>{
        {"EmptyData", 0, 0, {}},
        {"OneByte", 1, 1, {"prepare b1 1", "write b1 1", "unprepare b1"}},
        {"ExactlyOneBuffer", 64000, 64000, {"prepare b1 64000", "write b1 64000", "unprepare b1"}},
        {"OneByteMoreThanABuffer",
         64001,
         64001,
         {"prepare b1 64000", "write b1 64000", "prepare b2 1", "write b2 1", "unprepare b1",
          "unprepare b2"}},
        {"BuffersAreReused",
         200000,
         200000,
         {"prepare b1 64000", "write b1 64000", "prepare b2 64000", "write b2 64000",
          "unprepare b1", "prepare b1 64000", "write b1 64000", "unprepare b2", "prepare b2 8000",
          "write b2 8000", "unprepare b1", "unprepare b2"}},
        {"FileShorterThanItsDataChunk",
         200000,
         70000,
         {"prepare b1 64000", "write b1 64000", "prepare b2 6000", "write b2 6000", "unprepare b1",
          "unprepare b2"}},
        {"DataChunkOf2GiBOrMore",
         0x80000001u,
         10,
         {"prepare b1 10", "write b1 10", "unprepare b1"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The wait hook runs while the outer play is active, so calling PlayWaveFile from it gives a true
// second play without a thread.
TEST(Player, SecondPlayWhilePlayingIsRefusedAndLeavesTheFirstRunning) {
    TempWav file(BuildWav(WithSamples({}, 100000)));
    RecordingWaveDevice device;
    RecordingWaveDevice other;
    std::vector<int> innerCodes;
    std::vector<bool> flagDuringWait;
    const PlayResult code = PlayWaveFile(file.path(), device, [&] {
        flagDuringWait.push_back(SoundPlaying());
        innerCodes.push_back(PlayWaveFile(file.path(), other, {}));
    });
    EXPECT_EQ(code, kPlayOk);
    // Without this check the loops below would pass on empty vectors if the hook had not been
    // called.
    ASSERT_FALSE(innerCodes.empty());
    for (int inner : innerCodes)
        EXPECT_EQ(inner, kPlayBusy);
    for (bool flag : flagDuringWait)
        EXPECT_TRUE(flag);
    // The busy answer comes before any device call, so the second device's log stays empty.
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(device.written.size(), 100000u);
    EXPECT_FALSE(SoundPlaying());
    // The flag is free again: the next playback runs.
    EXPECT_EQ(PlayWaveFile(file.path(), other, {}), kPlayOk);
}

// The bytes C2 B4 are the UTF-8 form of the acute accent that these texts use as an apostrophe. A
// code without a text gives an empty string, not a null pointer, so a caller can print the result
// unchecked.
TEST(Player, MessagesOfTheResultCodes) {
    EXPECT_STREQ(PlayResultMessage(kPlayOk), "");
    EXPECT_STREQ(PlayResultMessage(kPlayNoMemory), "Not enough memory available !");
    EXPECT_STREQ(PlayResultMessage(kPlayDeviceInUse), "Output device is in use !");
    EXPECT_STREQ(PlayResultMessage(kPlayFileNotFound), "File not found!");
    EXPECT_STREQ(PlayResultMessage(kPlayNotSupported),
                 "Output device didn\xC2\xB4t feature this sound !");
    EXPECT_STREQ(PlayResultMessage(kPlayNotPcm), "File isn\xC2\xB4t a PCM coded WAV-File !");
    EXPECT_STREQ(PlayResultMessage(kPlayBusy), "Sound is playing, try again later !");
    EXPECT_STREQ(PlayResultMessage(static_cast<PlayResult>(7)), "");
}

} // namespace
} // namespace kymata
