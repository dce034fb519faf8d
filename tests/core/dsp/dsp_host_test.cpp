// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_host.h"
#include "core/dsp/emulated_board.h"
#include "core/dsp/null_board.h"
#include "core/dsp/recording_port.h"
#include "tests/core/dsp/fake_boards.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

using testing::ScriptedBoard;

struct FractionCase {
    double v;
    std::uint32_t word;
};

// Values are scaled by 8388607, and a negative one is the bitwise complement of its magnitude in
// 24 bits. 0.5 scales to 4194303.5 and rounds to the even 4194304. The way back may be off by half
// a step, which the bound of 0.6 steps allows.
TEST(ToDspFraction, EncodesOnesComplementAndSaturates) {
    const FractionCase cases[] = {
        {0.0, 0},           {0.5, 4194304},     {-0.5, 16777215u - 4194304},
        {1.0, 0x7FFFFF},    {-1.0, 0x800000},   {-1e-9, 0xFFFFFF}, // rounds to -0
        {1.5, 0x7FFFFF},                        // beyond +-1 saturates instead of wrapping
        {-7.0, 0x800000},   {0.5 / 8388607, 0}, // a half rounds to even
        {1.5 / 8388607, 2},
    };
    for (const FractionCase& c : cases) {
        EXPECT_EQ(ToDspFraction(c.v), c.word) << c.v;
        if (c.v >= -1.0 && c.v <= 1.0) {
            EXPECT_NEAR(FromDspFraction(ToDspFraction(c.v)), c.v, 0.6 / 8388607) << c.v;
        }
    }
}

// When no base answers, the host is left at the last one tried, so basePort alone does not tell
// whether a board was found.
TEST(FindBoard, TriesEveryBaseUpTo0x410) {
    for (std::uint16_t base : {0x300, 0x350, 0x410}) {
        EmulatedBoard board(base);
        DspHost host(board);
        host.findBoard();
        EXPECT_EQ(host.basePort(), base);
        EXPECT_TRUE(host.present());
    }
    NullBoard none;
    DspHost host(none);
    host.findBoard();
    EXPECT_EQ(host.basePort(), 0x410);
    EXPECT_FALSE(host.present());
}

// The three bad values have bit 7 clear, both bits set, and bit 7 clear with bit 6 set. A bad port
// does not end the probe early: all seven are read once. 0xBF passes because the other bits do not
// count.
TEST(ProbeBoard, NeedsBit7SetAndBit6ClearOnAllSevenPorts) {
    for (int bad = 9; bad <= 15; ++bad) {
        for (int value : {0x00, 0xC0, 0x7F}) {
            ScriptedBoard board;
            board.answer[static_cast<std::size_t>(bad)] = [value](long) { return value; };
            DspHost host(board);
            EXPECT_FALSE(host.probeBoard()) << bad << " " << value;
            for (int p = 9; p <= 15; ++p)
                EXPECT_EQ(board.reads[static_cast<std::size_t>(p)], 1);
        }
    }
    ScriptedBoard board;
    board.answer[12] = [](long) { return 0xBF; };
    DspHost host(board);
    EXPECT_TRUE(host.probeBoard());
}

struct ResetCase {
    const char* name;
    long readyOnRead; // 0 = never
    int aux;
    int vector;
    bool ok;
};

// The reset polls at most 200 times with 20 ms between polls, about 4 seconds, and readiness on
// the last poll already counts as too late. The 1000 discarding reads are made after a time-out as
// well.
TEST(ResetDsp, PollsTwoHundredTimesThenDrainsAndChecksVectors) {
    const ResetCase cases[] = {
        {"at once", 1, 0, 15, true},
        {"last good read", 199, 0, 15, true},
        {"200th read is too late", 200, 0, 15, false},
        {"never", 0, 0, 15, false},
        {"aux not zero", 1, 1, 15, false},
        {"wrong vector", 1, 0, 14, false},
    };
    for (const ResetCase& c : cases) {
        ScriptedBoard board;
        long ready = c.readyOnRead;
        // Read 1 is the probe; poll k is read k + 1.
        board.answer[9] = [ready](long n) {
            // 0x80 keeps the board signature valid for the probe, and 0x20 is the ready bit that
            // the polls look for.
            return 0x80 | ((ready > 0 && n >= ready + 1) ? 0x20 : 0);
        };
        int aux = c.aux, vec = c.vector;
        board.answer[4] = [aux](long) { return aux; };
        board.answer[3] = [vec](long) { return vec; };
        DspHost host(board);
        int waits = 0;
        host.setWait([&](int ms) {
            EXPECT_EQ(ms, 20);
            ++waits;
        });
        EXPECT_EQ(host.resetDsp(), c.ok) << c.name;
        long polls = c.readyOnRead > 0 ? c.readyOnRead : 200;
        EXPECT_EQ(waits, polls) << c.name;
        // One probe read, the polls, then 1000 discarded reads.
        EXPECT_EQ(board.reads[9], 1 + polls + 1000) << c.name;
        ASSERT_FALSE(board.writes.empty());
        EXPECT_EQ(board.writes[0].port, 0x309);
        EXPECT_EQ(board.writes[0].value, 0);
    }
}

// The probe comes before the first write, so with no board there is neither a reset nor anything
// else in the log.
TEST(ResetDsp, FailsWithoutTouchingTheBoardWhenNoSignature) {
    NullBoard none;
    RecordingPort rec(&none);
    DspHost host(rec);
    host.setWait(nullptr);
    EXPECT_FALSE(host.resetDsp());
    EXPECT_TRUE(rec.events().empty());
}

// A true result means the time-out was hit. The word is sent regardless, high byte first, to
// offsets 5, 6 and 7. A board that becomes ready on read 5 ends the polling there and gives false.
TEST(SendWord, NeverReadyBoardGetsLimitPlusOneReadsAndTheWord) {
    ScriptedBoard board;
    DspHost host(board);
    EXPECT_TRUE(host.sendWord(0xABCDEF, 1000));
    EXPECT_EQ(board.reads[2], 1001);
    ASSERT_EQ(board.writes.size(), 3u);
    EXPECT_EQ(board.writes[0].port, 0x305);
    EXPECT_EQ(board.writes[0].value, 0xAB);
    EXPECT_EQ(board.writes[1].port, 0x306);
    EXPECT_EQ(board.writes[1].value, 0xCD);
    EXPECT_EQ(board.writes[2].port, 0x307);
    EXPECT_EQ(board.writes[2].value, 0xEF);

    ScriptedBoard slow;
    slow.answer[2] = [](long n) { return n >= 5 ? 2 : 0; };
    DspHost host2(slow);
    EXPECT_FALSE(host2.sendWord(1, 1000));
    EXPECT_EQ(slow.reads[2], 5);
}

TEST(SendWordOrBeep, BeepsOncePerTimedOutWordAndGoesOn) {
    ScriptedBoard board;
    DspHost host(board);
    int beeps = 0;
    host.setBeep([&] { ++beeps; });
    host.sendWordOrBeep(1);
    host.sendWordOrBeep(2);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(board.reads[2], 2 * 100001);
    EXPECT_EQ(board.writes.size(), 6u);
}

// The recorder strips the command flag again and reports 27. The top byte of 0xFF123456 has no
// place in a 24-bit word and is dropped.
TEST(HostCommands, AddCommandFlagAndKeepOnlyTheLow24BitsOfWords) {
    RecordingPort rec;
    DspHost host(rec);
    host.sendHostCommand(27);
    host.writeWord(0xFF123456);
    ASSERT_EQ(rec.events().size(), 2u);
    EXPECT_EQ(rec.events()[0], (PortEvent{PortEvent::Command, 27}));
    EXPECT_EQ(rec.events()[1], (PortEvent{PortEvent::Word, 0x123456}));
}

} // namespace
} // namespace kymata
