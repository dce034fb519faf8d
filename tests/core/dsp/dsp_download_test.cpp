// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/converter.h"
#include "core/dsp/dsp_download.h"
#include "core/dsp/recording_port.h"
#include "tests/core/dsp/fake_boards.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kymata {
namespace {

// Checks what is sent to the DSP board for a model, for a curve table and for the converter
// settings. Sent bundles a RecordingPort with a DspHost that does not wait and takes the board as
// present, so a test can call a download function and read back the commands and words. Where
// handshake timing matters, a ScriptedBoard answers the status reads instead and counts them. The
// remaining tests check the pure conversions: rates, gains, control byte and texts. In Sent the
// port must be declared before the host, because the host is built on it.
struct Sent {
    RecordingPort port;
    DspHost host{port};
    Sent() {
        host.setWait(nullptr);
        host.setPresent(true);
    }
};

// The smallest model that is downloaded: one free mass, one fixed mass and a link between them.
// The start values show up in the stream test, where z0 = 1.0 goes out as 0.001.
Model TwoMasses() {
    Model model;
    Mass a = NewMass(0, 0, false);
    a.z0 = 1.0;
    a.v0 = 2.4;
    a.m = 1.0;
    model.masses.insert(a);
    model.masses.insert(NewMass(10, 0, true));
    model.links.insert(NewLink(0, 1, DefaultCurve()));
    return model;
}

// Covers the three reasons for sending nothing: a single mass, two masses without a link, and an
// absent board. An absent board silences the curve table as well.
TEST(DownloadModel, SendsNothingWithoutTwoMassesAndALinkOrWithoutTheBoard) {
    Model one;
    one.masses.insert(NewMass(0, 0, false));
    Model unlinked = one;
    unlinked.masses.insert(NewMass(0, 0, false));
    for (const Model* m : {&one, &unlinked}) {
        Sent s;
        DownloadModel(s.host, *m, SettingsBlock{});
        EXPECT_TRUE(s.port.events().empty());
    }
    Sent s;
    s.host.setPresent(false);
    DownloadModel(s.host, TwoMasses(), SettingsBlock{});
    DownloadCurveTable(s.host, DefaultCurve());
    EXPECT_TRUE(s.port.events().empty());
}

// Fixes the complete word order of a model download. The 31 words are 8 leading words, 4 for each
// of the 3 masses, 5 for each of the 2 links and a closing 0.
TEST(DownloadModel, StreamLayoutAtTheConverterRate) {
    Model model = TwoMasses();
    Link reversed = NewLink(0, 1, DefaultCurve());
    // A reversed link sends its two mass numbers swapped, 1 then 0, where the first link sends 0
    // then 1.
    reversed.reverse = 1;
    reversed.linkType = kLinkGum;
    reversed.stiffness = 0.25;
    reversed.damping = 1000.0;
    model.links.insert(reversed);
    // A weight of 0 would mean a division by zero in the inverse mass, so such a mass has to send
    // 0 there, as a fixed one does.
    Mass zero = NewMass(5, 5, false);
    zero.m = 0.0;
    model.masses.insert(zero);
    SettingsBlock settings;
    settings.converterSettings.rate24000 = 0;
    settings.converterSettings.rate48000 = 1;
    settings.inputLeft = 1;
    settings.inputRight = 2;
    settings.outputLeft = 0;
    settings.outputRight = -1; // integers keep their low 24 bits
    settings.faderLeft = 2;
    settings.faderRight = 0;

    Sent s;
    DownloadModel(s.host, model, settings);
    ASSERT_FALSE(s.port.events().empty());
    EXPECT_EQ(s.port.events()[0], (PortEvent{PortEvent::Command, 27}));
    std::vector<std::uint32_t> w = s.port.words();
    ASSERT_EQ(w.size(), 9u + 4 * 3 + 5 * 2);
    // The rate enters three kinds of words. The velocity 2.4 / 48000 is 0.00005, so the second
    // position word is 0.00095. The inverse mass is 1e9 / 48000^2 = 1 / 2.304. A damping of 100
    // becomes 100 * 48000 * 1e-9 = 0.0048 and is also added to the stiffness 0.3, giving 0.3048.
    const double fs = 48000;
    std::vector<std::uint32_t> expected = {
        1, 2, 0, 0xFFFFFF, 3, 2, 2, 0,
        // block 4: z, z - v0/fs per mass
        ToDspFraction(0.001), ToDspFraction(0.001 - 2.4 / fs), ToDspFraction(0), ToDspFraction(0),
        ToDspFraction(0), ToDspFraction(0),
        // block 5: force 0, invMassDt2 (0 when fixed or m = 0)
        0, ToDspFraction(1.0 / 2.304), 0, 0, 0, 0,
        // block 6
        0, 1, 1, ToDspFraction(0.3 + 100 * fs * 1e-9), ToDspFraction(100 * fs * 1e-9), 1, 0, 16,
        ToDspFraction(0.25 + 1000 * fs * 1e-9), ToDspFraction(1000 * fs * 1e-9), 0};
    EXPECT_EQ(w, expected);
    // 1 / 2.304 reaches the board as the fraction 0.434.
    EXPECT_NEAR(FromDspFraction(w[15]), 0.434, 0.0005);
}

// What the board's fractions cannot hold is named, so that the user learns
// why the board plays lower than a render (at 24000 Hz: a mass under 1.74
// and a stiffness or damping word over 1 pass full scale).
TEST(DownloadModel, NamesWhatTheBoardsRangeClamps) {
    SettingsBlock settings; // 24000 Hz
    ASSERT_EQ(ConverterRateOf(settings.converterSettings).hertz, 24000);
    const struct {
        const char* name;
        double m, stiffness, damping;
        bool fixed, light, stiff;
    } cases[] = {
        {"in range", 30.0, 0.3, 20.0, false, false, false},
        {"light mass", 1.0, 0.3, 0.0, false, true, false},
        {"light but fixed", 1.0, 0.3, 0.0, true, false, false},
        {"weightless (does not move)", 0.0, 0.3, 0.0, false, false, false},
        {"stiff link", 30.0, 1.5, 0.0, false, false, true},
        {"stiff by its damping", 30.0, 0.3, 50000.0, false, false, true},
        {"negative stiffness", 30.0, -1.5, 0.0, false, false, true},
    };
    // At 24000 Hz the inverse mass word is 1 / (0.576 * m), so m = 1 gives 1.74 and clamps while m
    // = 30 gives 0.058. Fixed and weightless masses send 0 and cannot clamp. A damping of 50000
    // becomes 50000 * 24000 * 1e-9 = 1.2, which passes full scale without any stiffness. The sign
    // of the stiffness makes no difference.
    for (const auto& c : cases) {
        Model model;
        Mass a = NewMass(0, 0, c.fixed);
        a.m = c.m;
        model.masses.insert(a);
        model.masses.insert(NewMass(10, 0, true));
        Link l = NewLink(0, 1, DefaultCurve());
        l.stiffness = c.stiffness;
        l.damping = c.damping;
        model.links.insert(l);
        const DspRangeClamps clamps = RangeClampsOnDsp(model, settings);
        EXPECT_EQ(clamps.lightMasses, c.light) << c.name;
        EXPECT_EQ(clamps.stiffLinks, c.stiff) << c.name;
        EXPECT_EQ(clamps.any(), c.light || c.stiff) << c.name;
    }
}

TEST(DownloadModel, EveryWordIsHandshakedAndATimeOutBeepsOnce) {
    testing::ScriptedBoard board;
    // The board is slow once (third word) and stalls for good on the fifth.
    board.answer[2] = [](long n) { return n == 3 || (n >= 6 && n <= 6 + 100000) ? 0 : 2; };
    RecordingPort rec(&board);
    DspHost host(rec);
    host.setPresent(true);
    int beeps = 0;
    host.setBeep([&] { ++beeps; });
    DownloadModel(host, TwoMasses(), SettingsBlock{});
    EXPECT_EQ(beeps, 1);
    // One read for each of the 22 words, one more for the slow word and 100000 more for the
    // stalled one.
    EXPECT_EQ(board.reads[2], 22 + 1 + 100000);
    // The stream goes on to the end: 9 + 4 * 2 + 5 words.
    EXPECT_EQ(rec.words().size(), 22u);
}

// The table covers x from -100 in steps of 0.04, so x = 5 is entry 105 / 0.04 = 2625 and the last
// entry stands for 99.96. Heights are divided by 101, so a height of 50 is stored as 50 / 101.
TEST(CurveTable, DefaultCurveSamplesThePolylineIn5000Entries) {
    std::vector<std::uint32_t> t = CurveTableStream(DefaultCurve());
    ASSERT_EQ(t.size(), 5000u);
    EXPECT_EQ(t[0], 0u);
    auto at = [&](double x) {
        return FromDspFraction(t[static_cast<std::size_t>(std::lround((x + 100) / 0.04))]);
    };
    EXPECT_NEAR(at(-10), 50.0 / 101, 1e-6);
    EXPECT_NEAR(at(10), 50.0 / 101, 1e-6);
    EXPECT_NEAR(at(5), 25.0 / 101, 1e-6);
    EXPECT_NEAR(at(-30), 25.0 / 101, 1e-6);
    EXPECT_NEAR(at(0), 0.0, 1e-6);
    EXPECT_NEAR(at(90), 0.0, 1e-6);
}

// Points out of order, or all on one edge, leave parts of the x range without a normal segment.
// The table must keep its length even then, and the test asks nothing about the values.
TEST(CurveTable, CurvesTheEditorCannotMakeStillGive5000Entries) {
    Curve backwards = DefaultCurve();
    std::swap(backwards.points[1], backwards.points[5]);
    Curve edge;
    for (auto& p : edge.points)
        p = {100, 100};
    Curve low;
    for (auto& p : low.points)
        p = {-100, -100};
    for (const Curve& c : {backwards, edge, low}) {
        std::vector<std::uint32_t> t = CurveTableStream(c);
        EXPECT_EQ(t.size(), 5000u);
    }
    Sent s;
    DownloadCurveTable(s.host, DefaultCurve());
    EXPECT_EQ(s.port.events()[0], (PortEvent{PortEvent::Command, 28}));
    EXPECT_EQ(s.port.words().size(), 5000u);
}

// One row of flags with the rate in hertz and the rate code they must give.
struct RateCase {
    const char* flags; // which of the eight flags are 1, in table order
    double hertz;
    int code;
};

TEST(Converter, FirstSetRateFlagWins) {
    const RateCase cases[] = {
        {"00000000", 6000, 0},  {"10000000", 44100, 7},  {"01000000", 22050, 5},
        {"00100000", 11025, 3}, {"00010000", 5512.5, 1}, {"00001000", 48000, 6},
        {"00000100", 24000, 4}, {"00000010", 12000, 2},  {"00000001", 6000, 0},
        {"01001000", 22050, 5}, // 22.05 kHz stays in force over 48 kHz
        {"11111111", 44100, 7},
    };
    for (const RateCase& c : cases) {
        ConverterSettings s;
        // The order of these pointers is the order of precedence, so the leftmost 1 in a row
        // decides. With no flag set the result is the same as for 6000 Hz.
        std::uint16_t* f[] = {&s.rate44100, &s.rate22050, &s.rate11025, &s.rate5512,
                              &s.rate48000, &s.rate24000, &s.rate12000, &s.rate6000};
        for (int i = 0; i < 8; ++i)
            *f[i] = c.flags[i] == '1' ? 1 : 0;
        EXPECT_EQ(ConverterRateOf(s).hertz, c.hertz) << c.flags;
        EXPECT_EQ(ConverterRateOf(s).code, c.code) << c.flags;
    }
    ConverterSettings two;
    two.rate24000 = 0;
    two.rate44100 = 2; // only 1 counts as set
    EXPECT_EQ(ConverterRateOf(two).hertz, 6000);
}

// The rate code 4 is part of both sums. With the other settings at 0 the byte has 16 and 8 set,
// and with them at 1 it has 64 and 32 instead, so two of the four settings are sent inverted.
TEST(Converter, ControlByteCarriesGainsSpareAndInput) {
    ConverterSettings s; // 24 kHz, no gains, spare 0, analogue input
    EXPECT_EQ(ConverterControlByte(s), 4 + 16 + 8);
    s.gainLeft = 1;
    s.gainRight = 1;
    s.spareSwitch = 1;
    s.digitalInput = 1;
    EXPECT_EQ(ConverterControlByte(s), 4 + 64 + 32);
    // The byte travels in the top 8 bits of a 24-bit word, hence the shift by 16.
    EXPECT_EQ(ConverterControlWord(s), static_cast<std::uint32_t>(4 + 64 + 32) << 16);
}

struct GainCase {
    int volume, balance;
    std::uint32_t left, right;
};

TEST(Converter, GainsFromVolumeAndBalance) {
    const GainCase cases[] = {
        {0, 60, 4194303, 4194303}, {0, 0, 4194303, 4194}, // right 60 dB down
        {0, 120, 4194, 4194303},   {6, 60, 8368735, 8368735}, {-70, 60, 1326, 1326},
    };
    for (const GainCase& c : cases) {
        OutputGains g = OutputGainWords(c.volume, c.balance);
        EXPECT_NEAR(g.left, c.left, 1) << c.volume << " " << c.balance;
        EXPECT_NEAR(g.right, c.right, 1) << c.volume << " " << c.balance;
    }
    EXPECT_EQ(GainWord(0), 4194303u);
    EXPECT_EQ(GainWord(-60), 4194u);
    EXPECT_EQ(GainWord(1000), 0xFFFFFFu); // a stored file may hold anything
}

TEST(Converter, SendsCommandGainsWithoutWaitingAndTheControlWordWithHandshake) {
    testing::ScriptedBoard board;
    DspHost host(board); // never ready
    host.setPresent(true);
    int notReady = 0;
    ConverterSettings s;
    s.volume = 0;
    s.balance = 0;
    ApplyConverterSettings(host, s, [&] { ++notReady; });
    EXPECT_EQ(notReady, 1);
    EXPECT_EQ(board.reads[2], 100001); // only the control word polls
    // One command byte and three words of three bytes each. The control word is written even
    // though its handshake timed out.
    ASSERT_EQ(board.writes.size(), 10u);
    EXPECT_EQ(board.writes[0].value, 128 + 26);

    Sent sent;
    ApplyConverterSettings(sent.host, s, [&] { ++notReady; });
    EXPECT_EQ(notReady, 1);
    // Left gain, right gain 60 dB down, then the control word. 28 is 4 + 16 + 8, the control byte
    // of the default settings.
    EXPECT_EQ(sent.port.words(), (std::vector<std::uint32_t>{4194303, 4194, 28u << 16}));
    sent.port.clear();
    sent.host.setPresent(false);
    ApplyConverterSettings(sent.host, s, nullptr);
    EXPECT_TRUE(sent.port.events().empty());
}

// The balance text gives the distance from the centre 60 and the louder side, so 72 is 12 to the
// right and 48 is 12 to the left.
TEST(Converter, VolumeAndBalanceTexts) {
    EXPECT_EQ(VolumeText(6), "+6dB");
    EXPECT_EQ(VolumeText(0), "0dB");
    EXPECT_EQ(VolumeText(-24), "-24dB");
    EXPECT_EQ(BalanceText(60), "-0-");
    EXPECT_EQ(BalanceText(72), "12R");
    EXPECT_EQ(BalanceText(48), "L12");
    EXPECT_EQ(BalanceText(0), "L60");
}

} // namespace
} // namespace kymata
