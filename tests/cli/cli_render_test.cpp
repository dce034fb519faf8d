// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli render, run as a program: what it renders, and what it refuses.
#include "core/audio/wav_header.h"
#include "core/engine/simulation.h"
#include "tests/cli/cli_render_fixture.h"

#include <cmath>
#include <limits>

namespace kymata {
namespace {

using testing::CliRenderTest;

TEST_F(CliRenderTest, RendersAndCopiesTheResult) {
    ASSERT_EQ(Run("render bell.kym out.wav"), 0) << err_;
    const auto out = ReadAll("out.wav");
    ASSERT_EQ(out.size(), 44u + 4 * 2205);
    EXPECT_EQ(Le32(out, 24), 22050u);
    EXPECT_EQ(CheckWaveFile("out.wav"), kPlayOk);
    EXPECT_EQ(err_, "");
    // A name that does not end in .wav gets a WAV file all the same, and is told so.
    ASSERT_EQ(Run("render bell.kym out.snd"), 0) << err_;
    EXPECT_EQ(CheckWaveFile("out.snd"), kPlayOk);
    EXPECT_EQ(err_, "kymata-cli: out.snd: written as a WAV file (the name does not end in .wav)\n");
    ASSERT_EQ(Run("render bell.kym OUT.WAV"), 0) << err_;
    EXPECT_EQ(err_, "");

    // The same through the JSON form, with the options overridden for this run.
    std::string error;
    ASSERT_TRUE(SaveModelFile("bell.json", model_, settings_, &error)) << error;
    ASSERT_EQ(Run("render bell.json short.wav --rate 11025 --length 0.5"), 0) << err_;
    const auto shorter = ReadAll("short.wav");
    ASSERT_EQ(shorter.size(), 44u + 4 * 5512); // 5512.5 samples, ties to even
    EXPECT_EQ(Le32(shorter, 24), 11025u);
    // The model file keeps its own options.
    Model model;
    SettingsBlock settings;
    ASSERT_TRUE(LoadModelFile("bell.json", model, settings));
    EXPECT_EQ(settings.renderOptions.sampleRate, 22050);
}

TEST_F(CliRenderTest, InputFileOptions) {
    WriteAll("in.wav", StereoWave({{1000, -1000}, {2000, 0}}));
    settings_.renderOptions.setInputFile("C:\\SOUNDS\\GONE.WAV");
    Save("input.kym");
    EXPECT_EQ(Run("render input.kym a.wav"), 3);
    EXPECT_NE(err_.find("Input File not found!"), std::string::npos) << err_;
    EXPECT_FALSE(std::filesystem::exists("a.wav"));
    EXPECT_EQ(Run("render input.kym a.wav --no-input"), 0) << err_;
    EXPECT_EQ(Run("render input.kym b.wav --input in.wav"), 0) << err_;
    WriteAll("bad.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
    EXPECT_EQ(Run("render input.kym c.wav --input bad.wav"), 3);
    EXPECT_NE(err_.find("Input File not valid!"), std::string::npos) << err_;
    EXPECT_FALSE(std::filesystem::exists("c.wav"));
}

// --input is checked as the render options dialog checks a chosen file, and
// the run takes the file's rate as the dialog sets it (unless --rate says).
TEST_F(CliRenderTest, InputIsCheckedAsTheRenderOptionsDoIt) {
    auto wave = [](std::uint16_t channels, std::uint16_t bits, std::uint32_t rate) {
        auto b = StereoWave({{1000, -1000}, {2000, 0}}, rate);
        b[22] = static_cast<std::uint8_t>(channels);
        b[34] = static_cast<std::uint8_t>(bits);
        return b;
    };
    WriteAll("mono.wav", wave(1, 16, 22050));
    WriteAll("8bit.wav", wave(2, 8, 22050));
    WriteAll("96k.wav", wave(2, 16, 96000));
    WriteAll("11k.wav", wave(2, 16, 11025));
    const struct {
        const char* file;
        const char* message;
    } refused[] = {
        {"mono.wav", "It should be a stereo 16bit File !"},
        {"8bit.wav", "It should be a stereo 16bit File !"},
        {"96k.wav", "The sample rate of this file (96000 Hz) cannot be used"},
        {"missing.wav", "Input File not found!"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(Run(std::string("render bell.kym out.wav --input ") + c.file), 3) << c.file;
        EXPECT_NE(err_.find(c.message), std::string::npos) << c.file << ": " << err_;
        EXPECT_FALSE(std::filesystem::exists("out.wav")) << c.file;
    }
    ASSERT_EQ(Run("render bell.kym out.wav --input 11k.wav"), 0) << err_;
    EXPECT_EQ(Le32(ReadAll("out.wav"), 24), 11025u);
    ASSERT_EQ(Run("render bell.kym out.wav --input 11k.wav --rate 44100"), 0) << err_;
    EXPECT_EQ(Le32(ReadAll("out.wav"), 24), 44100u);
}

TEST_F(CliRenderTest, ExitCodes) {
    WriteAll("foreign.kym", {'h', 'e', 'l', 'l', 'o'});
    Model broken = model_;
    broken.links[0].massB = 7; // names a mass the model does not have
    Save("broken.kym", broken, settings_);
    struct Case {
        const char* args;
        int code;
        const char* message = ""; // part of stderr
    };
    const Case cases[] = {
        {"render", 1},
        {"render bell.kym", 1},
        {"render bell.kym a.wav extra", 1},
        {"render bell.kym a.wav --rate", 1},
        {"render bell.kym a.wav --rate fast", 1},
        {"render bell.kym a.wav --rate 0", 1},
        {"render bell.kym a.wav --length -1", 1},
        {"render bell.kym a.wav --length 1x", 1},
        {"render bell.kym a.wav --input in.wav --no-input", 1},
        {"render bell.kym a.wav --loud", 1},
        {"render missing.kym a.wav", 2, "cannot open missing.kym"},
        {"render foreign.kym a.wav", 2, "File was not generated from: Kymata V2.0"},
        {"render broken.kym a.wav", 2},
        {"render bell.kym no/such/dir/a.wav", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.args << "\n" << err_;
        EXPECT_FALSE(err_.empty()) << c.args;
        EXPECT_NE(err_.find(c.message), std::string::npos) << c.args << "\n" << err_;
    }
    EXPECT_FALSE(std::filesystem::exists("a.wav"));
}

// A length of 0 or less in the model is refused, as --length 0 is, instead of
// writing an empty sound.
TEST_F(CliRenderTest, ModelLengthOfZeroOrLessIsRefused) {
    EXPECT_EQ(Run("render bell.kym a.wav --length 0"), 1);
    for (double length : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
        settings_.renderOptions.renderLength = length;
        Save("short.kym");
        EXPECT_EQ(Run("render short.kym a.wav"), 2) << length;
        EXPECT_NE(err_.find("the render length must be a number of seconds above 0"),
                  std::string::npos)
            << err_;
        EXPECT_FALSE(std::filesystem::exists("a.wav")) << length;
        // --length gives the run a length of its own.
        EXPECT_EQ(Run("render short.kym a.wav --length 0.01"), 0) << err_;
        std::filesystem::remove("a.wav");
    }
}

// Numbers the engine cannot compute with are refused, naming the element,
// instead of rendering full-scale noise or DC.
TEST_F(CliRenderTest, HostileNumbersAreRefusedNamingTheElement) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        void (*spoil)(Model&, double);
        double value;
        const char* message;
    } cases[] = {
        {[](Model& m, double v) { m.masses[1].m = v; }, nan,
         "Mass 1: m must be 0 or a positive number"},
        {[](Model& m, double v) { m.masses[1].m = v; }, inf,
         "Mass 1: m must be 0 or a positive number"},
        {[](Model& m, double v) { m.masses[1].m = v; }, -30.0,
         "Mass 1: m must be 0 or a positive number"},
        {[](Model& m, double v) { m.links[0].stiffness = v; }, nan,
         "Link 0: stiffness must be a finite number"},
        {[](Model& m, double v) { m.links[0].stiffness = v; }, -inf,
         "Link 0: stiffness must be a finite number"},
        {[](Model& m, double v) { m.links[0].damping = v; }, inf,
         "Link 0: damping must be a finite number"},
    };
    for (const auto& c : cases) {
        Model spoilt = model_;
        c.spoil(spoilt, c.value);
        Save("hostile.kym", spoilt, settings_);
        EXPECT_EQ(Run("render hostile.kym a.wav"), 2) << c.message;
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        EXPECT_FALSE(std::filesystem::exists("a.wav")) << c.message;
    }
    // The fixed mass's weight is never used: 1e300 or 0, it renders.
    Model ground = model_;
    ground.masses[0].m = 0.0;
    Save("ground.kym", ground, settings_);
    EXPECT_EQ(Run("render ground.kym a.wav"), 0) << err_;
    std::filesystem::remove("a.wav");
    // A moving mass of weight 0 is defined: no force moves it. It renders,
    // and the string beside it still sounds.
    Model still = model_;
    still.masses.insert(testing::MakeMass(0.0, 0.0, 0.0));
    still.links.insert(testing::MakeLink(1, 2, kLinkNorm, 0.3, 100.0));
    Save("still.kym", still, settings_);
    ASSERT_EQ(Run("render still.kym a.wav"), 0) << err_;
    EXPECT_EQ(CheckWaveFile("a.wav"), kPlayOk);
}

// The sound never replaces the model or its input file, under any name.
TEST_F(CliRenderTest, OutputThatIsTheModelOrTheInputIsRefused) {
    WriteAll("in.wav", StereoWave({{1000, -1000}, {2000, 0}}));
    std::filesystem::create_symlink("bell.kym", "link.kym");
    const auto model = ReadAll("bell.kym");
    const auto input = ReadAll("in.wav");
    for (const char* args : {"render bell.kym bell.kym", "render bell.kym ./link.kym",
                             "render link.kym bell.kym", "render bell.kym in.wav --input in.wav"}) {
        EXPECT_EQ(Run(args), 1) << args;
        EXPECT_NE(err_.find("is the model or its input file"), std::string::npos) << err_;
    }
    // A model's own input file counts too.
    settings_.renderOptions.setInputFile("in.wav");
    Save("driven.kym");
    EXPECT_EQ(Run("render driven.kym in.wav"), 1) << err_;
    EXPECT_EQ(ReadAll("bell.kym"), model);
    EXPECT_EQ(ReadAll("in.wav"), input);
    EXPECT_TRUE(std::filesystem::is_symlink("link.kym"));
}

} // namespace
} // namespace kymata
