// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/core/dsp/dsp_test_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kymata {
namespace {

using testing::DspRig;
using testing::Oscillator;

float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float v : s)
        p = std::max(p, std::fabs(v));
    return p;
}

float LargestStep(const std::vector<float>& s) {
    float d = 0;
    for (std::size_t i = 2; i < s.size(); ++i)
        d = std::max(d, std::fabs(s[i] - s[i - 2]));
    return d;
}

TEST(EmulatedDsp, ReadsExactlyTheWordsThatFollowEachCommand) {
    DspRig rig;
    Model model;
    SettingsBlock settings;
    Oscillator(1.0, &model, &settings);
    rig.download(model, settings);
    EmulatedDsp& dsp = rig.board.dsp();
    EXPECT_EQ(dsp.modelsReceived(), 1);
    EXPECT_EQ(dsp.tablesReceived(), 1);
    EXPECT_EQ(dsp.strayWords(), 0);
    // A fader command takes one word; the next one is left over.
    rig.host.sendHostCommand(CmdFader1);
    rig.host.sendWordOrBeep(ToDspFraction(0.5));
    rig.host.sendWordOrBeep(ToDspFraction(0.5));
    EXPECT_EQ(dsp.strayWords(), 1);
    // A model stream cut short is not taken; the next command starts afresh.
    std::vector<std::uint32_t> stream = ModelStream(model, settings, 24000);
    rig.host.sendHostCommand(CmdModel);
    for (std::size_t i = 0; i + 1 < stream.size(); ++i)
        rig.host.sendWordOrBeep(stream[i]);
    EXPECT_EQ(dsp.modelsReceived(), 1);
    rig.host.sendHostCommand(CmdModel);
    for (std::uint32_t w : stream)
        rig.host.sendWordOrBeep(w);
    EXPECT_EQ(dsp.modelsReceived(), 2);
    // Counts beyond the program's tables are not a model.
    rig.host.sendHostCommand(CmdModel);
    for (std::uint32_t w : {0u, 0u, 0u, 0u, 5000u, 1u})
        rig.host.sendWordOrBeep(w);
    for (int i = 0; i < 30; ++i)
        rig.host.sendWordOrBeep(0);
    EXPECT_EQ(dsp.modelsReceived(), 2);
}

TEST(EmulatedDsp, PlaysTheModelAtTheConverterRateWithOneMetreFullScale) {
    DspRig rig;
    Model model;
    SettingsBlock settings;
    Oscillator(1.0, &model, &settings); // 1 mm
    rig.download(model, settings);
    std::vector<float> out = rig.run(24000);
    EXPECT_NEAR(Peak(out), 0.001, 2e-5);
    // sqrt(K/m)/2pi = 503.3 Hz: count rising zero crossings over one second.
    int crossings = 0;
    for (std::size_t i = 2; i < out.size(); i += 2)
        if (out[i - 2] < 0 && out[i] >= 0) ++crossings;
    EXPECT_NEAR(crossings, 503, 2);
    EXPECT_EQ(rig.dsp().converterRate(), 24000);
}

// An inaudible board is silent and simulates nothing: heard again, the model
// starts where a board heard from the first gives its first sample.
TEST(EmulatedDsp, AnInaudibleBoardIsSilentAndDoesNotRunTheModel) {
    Model model;
    SettingsBlock settings;
    Oscillator(1.0, &model, &settings);
    DspRig heard;
    heard.download(model, settings);
    DspRig held;
    held.dsp().setAudible(false);
    held.download(model, settings);
    const std::vector<float> silence = held.run(4800);
    EXPECT_EQ(Peak(silence), 0.0f);
    EXPECT_EQ(held.dsp().framesProcessed(), 4800);
    held.dsp().setAudible(true);
    const std::vector<float> later = held.run(2400);
    EXPECT_EQ(later, heard.run(2400));
    EXPECT_NEAR(Peak(later), 0.001, 2e-5);
}

TEST(EmulatedDsp, OutputGainsFollowVolumeAndBalanceAndTheOutputSaturates) {
    struct Case {
        int volume, balance;
        double left, right;
    } cases[] = {{0, 60, 1, 1}, {-20, 60, 0.1, 0.1}, {0, 40, 1, 0.1}, {6, 60, 1.995, 1.995}};
    for (const Case& c : cases) {
        DspRig rig;
        Model model;
        SettingsBlock settings;
        Oscillator(100.0, &model, &settings);
        settings.converterSettings.volume = c.volume;
        settings.converterSettings.balance = c.balance;
        rig.download(model, settings);
        rig.run(64); // the gains glide over the first block
        std::vector<float> out = rig.run(2400);
        float l = 0, r = 0;
        for (std::size_t i = 0; i < out.size(); i += 2) {
            l = std::max(l, std::fabs(out[i]));
            r = std::max(r, std::fabs(out[i + 1]));
        }
        EXPECT_NEAR(l, 0.1 * c.left, 0.002) << c.volume << " " << c.balance;
        EXPECT_NEAR(r, 0.1 * c.right, 0.002) << c.volume << " " << c.balance;
    }
    // 2 m is beyond full scale: the output clips at 1 instead of wrapping.
    DspRig rig;
    Model model;
    SettingsBlock settings;
    Oscillator(900.0, &model, &settings);
    settings.converterSettings.volume = 6;
    rig.download(model, settings);
    std::vector<float> out = rig.run(2400);
    EXPECT_EQ(Peak(out), 1.0f);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v >= -1 && v <= 1; }));
}

TEST(EmulatedDsp, FaderMovesItsMassLive) {
    DspRig rig;
    Model model;
    SettingsBlock settings;
    Oscillator(0.0, &model, &settings); // silent until the fader moves
    rig.download(model, settings);
    EXPECT_EQ(Peak(rig.run(1000)), 0.0f);
    rig.host.sendHostCommand(CmdFader1);
    rig.host.sendWordOrBeep(ToDspFraction(0.25));
    std::vector<float> out = rig.run(1000);
    EXPECT_NEAR(out[0], 0.25, 0.01); // it jumped there at rest and swings from there
    EXPECT_NEAR(Peak(out), 0.25, 0.001);
    // A fader on an input mass or a fixed mass moves nothing.
    settings.faderRight = 0;
    DspRig quiet;
    quiet.download(model, settings);
    quiet.host.sendHostCommand(CmdFader2);
    quiet.host.sendWordOrBeep(ToDspFraction(0.25));
    EXPECT_EQ(Peak(quiet.run(1000)), 0.0f);
}

TEST(EmulatedDsp, InputMassesTakeTheConverterInput) {
    // Mass 1 is the input and the output: it follows the input exactly.
    DspRig rig;
    Model model;
    SettingsBlock settings;
    Oscillator(0.0, &model, &settings);
    settings.inputLeft = 1;
    settings.inputRight = 1;
    settings.outputLeft = 1;
    rig.download(model, settings);
    std::vector<float> in(200, 0.0f);
    for (std::size_t i = 0; i < in.size(); i += 2)
        in[i] = in[i + 1] = 0.1f;
    std::vector<float> out = rig.run(100, &in);
    EXPECT_GT(Peak(out), 0.09f);
    // With the digital input chosen there is nothing to hear.
    settings.converterSettings.digitalInput = 1;
    DspRig digital;
    digital.download(model, settings);
    EXPECT_EQ(Peak(digital.run(100, &in)), 0.0f);
}

TEST(EmulatedDsp, RedownloadAndStopFadeInsteadOfClicking) {
    Model loud;
    SettingsBlock settings;
    Oscillator(300.0, &loud, &settings);
    Model other = loud;
    other.masses[1].z0 = -300.0; // restarting from the opposite side: a jump of 0.6
    for (double fade : {0.0, 0.01}) {
        DspRig rig(fade);
        rig.download(loud, settings);
        std::vector<float> swap = rig.run(2000);
        DownloadModel(rig.host, other, settings);
        std::vector<float> after = rig.run(2000);
        swap.insert(swap.end(), after.begin(), after.end());
        if (fade == 0.0) {
            EXPECT_GT(LargestStep(swap), 0.3f);
        } else {
            // The oscillation itself moves at most 2 pi 503 / 24000 x 0.3 per sample.
            EXPECT_LT(LargestStep(swap), 0.05f);
            // DSP Reset while it plays: the program stops and starts again at
            // once; the old sound fades out and does not come back.
            rig.host.resetDsp();
            ASSERT_TRUE(LoadDspWords(rig.host, KymataProgramImage()));
            std::vector<float> stop = rig.run(2000);
            stop.insert(stop.begin(), after.end() - 2, after.end());
            EXPECT_LT(LargestStep(stop), 0.05f);
            EXPECT_EQ(stop[stop.size() - 2], 0.0f);
        }
    }
}

TEST(EmulatedDsp, LevelsEachChannelByItsPeakSoFar) {
    struct Case {
        double z0;   // mm
        int volume;  // dB
        double peak; // expected output peak
    } cases[] = {
        {1.0, 0, 1.0},    // a millimetre pluck plays at full scale
        {300.0, 0, 1.0},  // and so does a large one
        {1.0, -20, 0.1},  // the volume still acts
        {1.0e-4, 0, 1.0}, // and one of a tenth of a micrometre
        {0.0, 0, 0.0},    // a model at rest is silent
    };
    for (const Case& c : cases) {
        testing::DspRig rig(0.01, true);
        Model model;
        SettingsBlock settings;
        Oscillator(c.z0, &model, &settings);
        settings.converterSettings.volume = c.volume;
        rig.download(model, settings);
        std::vector<float> out = rig.run(4800);
        EXPECT_NEAR(Peak(out), c.peak, 0.01 * c.peak + 1e-6) << c.z0 << " " << c.volume;
        // The fade-in still softens the start.
        EXPECT_LT(LargestStep(out), 0.2f) << c.z0;
    }
}

} // namespace
} // namespace kymata
