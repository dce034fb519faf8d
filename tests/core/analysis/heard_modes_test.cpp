// SPDX-License-Identifier: GPL-3.0-or-later
// The pitch a listener hears: modes weighed by what the start state and the
// inputs excite and what the outputs pick up, and measured from a render where
// Gum or Energy links move it; for every gallery model, the reported
// fundamental is the rendered sound's lowest strong partial.
#include "core/analysis/lowest_partial.h"
#include "core/analysis/modes.h"
#include "core/audio/wav_header.h"
#include "core/engine/engine_arrays.h"
#include "core/engine/simulation.h"
#include "core/model/model_file.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

double Cents(double hz, double reference) {
    return 1200.0 * std::log2(hz / reference);
}

// Two equal masses between posts 0 and 1, three equal springs: mode 1 moves
// them together, mode 2 against each other.
void Pair(double z0a, double z0b, Model& model, SettingsBlock& settings) {
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, z0a, 0.0));
    model.masses.insert(MakeMass(30.0, z0b, 0.0));
    model.links.insert(MakeLink(0, 2, kLinkNorm, 1.0, 10.0));
    model.links.insert(MakeLink(2, 3, kLinkNorm, 1.0, 10.0));
    model.links.insert(MakeLink(3, 1, kLinkNorm, 1.0, 10.0));
    settings.setMarkerIndices({0, 1, 2, 2, 0, 0});
}

TEST(HeardModes, TheStartStateChoosesTheModesThatSound) {
    struct Case {
        double z0a, z0b;
        bool lowHeard, highHeard;
    };
    for (const Case c :
         {Case{1.0, 1.0, true, false}, Case{1.0, -1.0, false, true}, Case{1.0, 0.0, true, true}}) {
        SCOPED_TRACE(c.z0a + 10 * c.z0b);
        Model model;
        SettingsBlock settings;
        Pair(c.z0a, c.z0b, model, settings);
        const ModeAnalysis modes = AnalyseHeardModes(model, settings, 22050);
        ASSERT_EQ(modes.frequenciesHz.size(), 2u);
        ASSERT_EQ(modes.heardWeights.size(), 2u);
        EXPECT_EQ(ModeHeard(modes, 0), c.lowHeard);
        EXPECT_EQ(ModeHeard(modes, 1), c.highHeard);
        EXPECT_EQ(modes.lowestModeHz, modes.frequenciesHz[0]);
        EXPECT_EQ(modes.fundamentalHz, modes.frequenciesHz[c.lowHeard ? 0 : 1]);
        EXPECT_EQ(modes.pitch, ModeAnalysis::Pitch::kLowestHeardMode);
        // The instrument tunes from the heard mode's eigenvalue.
        EXPECT_NEAR(DiscreteModeFrequency(modes.fundamentalLambda, 22050), modes.fundamentalHz,
                    1e-9 * modes.fundamentalHz);
        // The plain analysis keeps the lowest mode and weighs nothing.
        const ModeAnalysis plain = AnalyseModes(model, settings, 22050);
        EXPECT_EQ(plain.fundamentalHz, modes.frequenciesHz[0]);
        EXPECT_TRUE(plain.heardWeights.empty());
    }
}

TEST(HeardModes, AModeWithANodeAtTheOutputIsNotHeard) {
    // Three masses in a row: the middle one stands still in mode 2.
    Model model;
    SettingsBlock settings;
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    for (int i = 0; i < 3; ++i)
        model.masses.insert(MakeMass(30.0, i == 0 ? 1.0 : 0.0, 0.0));
    model.links.insert(MakeLink(0, 2, kLinkNorm, 1.0, 10.0));
    model.links.insert(MakeLink(2, 3, kLinkNorm, 1.0, 10.0));
    model.links.insert(MakeLink(3, 4, kLinkNorm, 1.0, 10.0));
    model.links.insert(MakeLink(4, 1, kLinkNorm, 1.0, 10.0));
    settings.setMarkerIndices({0, 0, 3, 3, 0, 0});
    ModeAnalysis modes = AnalyseHeardModes(model, settings, 22050);
    ASSERT_EQ(modes.heardWeights.size(), 3u);
    EXPECT_TRUE(ModeHeard(modes, 0));
    EXPECT_FALSE(ModeHeard(modes, 1));
    EXPECT_TRUE(ModeHeard(modes, 2));
    // Heard on the other output, it counts.
    settings.outputRight = 2;
    modes = AnalyseHeardModes(model, settings, 22050);
    EXPECT_TRUE(ModeHeard(modes, 1));
}

TEST(HeardModes, AnInputFileDrivesTheModesItsMassReaches) {
    Model model;
    SettingsBlock settings;
    Pair(0.0, 0.0, model, settings);
    settings.setMarkerIndices({0, 0, 3, 3, 0, 0}); // post 0 is the input mass
    // Nothing moves at the start and no input: no mode heard, nothing measured.
    ModeAnalysis modes = AnalyseHeardModes(model, settings, 22050);
    EXPECT_FALSE(ModeHeard(modes, 0));
    EXPECT_EQ(modes.pitch, ModeAnalysis::Pitch::kLowestMode);
    EXPECT_EQ(modes.fundamentalHz, modes.lowestModeHz);
    ASSERT_TRUE(settings.renderOptions.setInputFile("drive.wav"));
    modes = AnalyseHeardModes(model, settings, 22050);
    EXPECT_TRUE(ModeHeard(modes, 0));
    EXPECT_TRUE(ModeHeard(modes, 1));
}

TEST(HeardModes, GumLinksArePitchedFromARender) {
    // A Gum string struck far beyond its rest: it rings well above its
    // linearised pitch, and the analysis says so.
    Model model;
    SettingsBlock settings;
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    for (int i = 1; i <= 5; ++i)
        model.masses.insert(MakeMass(30.0, i == 3 ? 300.0 : 0.0, 0.0));
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    Curve stiffening;
    const std::array<CurvePoint, 7> points = {
        {{-75, 100}, {-50, 60}, {-20, 20}, {0, 4}, {20, 20}, {50, 60}, {75, 100}}};
    stiffening.points = points;
    for (int i = 0; i < 6; ++i)
        model.links.insert(MakeLink(i, i + 1, kLinkGum, 0.0, 10.0, false, stiffening));
    settings.setMarkerIndices({0, 0, 2, 2, 0, 0});
    const ModeAnalysis modes = AnalyseHeardModes(model, settings, 22050);
    EXPECT_EQ(modes.pitch, ModeAnalysis::Pitch::kMeasured);
    EXPECT_GT(Cents(modes.fundamentalHz, modes.lowestModeHz), 100.0);
    EXPECT_NEAR(DiscreteModeFrequency(modes.fundamentalLambda, 22050), modes.fundamentalHz,
                1e-6 * modes.fundamentalHz);
}

TEST(Spectrum, LowestStrongPartialSkipsWeakOnesAndFindsItBetweenBins) {
    const double fs = 22050;
    std::vector<double> x(20000);
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double t = static_cast<double>(n) / fs;
        x[n] = 0.02 * std::sin(2 * std::numbers::pi * 97.3 * t) + // -34 dB: too weak
               std::sin(2 * std::numbers::pi * 261.7 * t) +
               0.5 * std::sin(2 * std::numbers::pi * 523.0 * t) + 3.0;
    }
    EXPECT_NEAR(LowestStrongPartial(x, fs), 261.7, 0.1);
    EXPECT_NEAR(LowestStrongPartial(x, fs, 0.01), 97.3, 0.1);
    EXPECT_EQ(LowestStrongPartial(std::vector<double>(20000, 0.25), fs), 0.0);
    EXPECT_EQ(LowestStrongPartial(std::vector<double>(10, 1.0), fs), 0.0);
}

// Renders a model as Render to RAM does, input file included, and returns its
// two channels.
void RenderGalleryModel(const fs::path& path, std::vector<double>& left,
                        std::vector<double>& right) {
    Model model;
    SettingsBlock settings;
    ASSERT_TRUE(LoadModelFile(path.string(), model, settings));
    auto arrays = EngineArrays::allocate();
    const int fs = settings.renderOptions.sampleRate;
    ASSERT_EQ(arrays->loadModel(fs, model, settings), LoadResult::kOk);
    std::vector<std::int16_t> input;
    if (const std::string file = settings.renderOptions.inputFileString(); !file.empty()) {
        std::ifstream in(path.parent_path() / LastPathComponent(file), std::ios::binary);
        std::uint32_t bytes = 0;
        ASSERT_EQ(ReadStreamWaveHeader(in, bytes), kPlayOk);
        input.resize(bytes / 2);
        in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(bytes / 2 * 2));
    }
    const int total = RenderTotal(fs, settings.renderOptions.renderLength);
    left.resize(static_cast<std::size_t>(total));
    right.resize(left.size());
    for (std::size_t n = 0; n < left.size(); ++n) {
        const bool fed = 2 * n + 1 < input.size();
        arrays->advance(fed ? input[2 * n] / 32767.0 : 0.0, fed ? input[2 * n + 1] / 32767.0 : 0.0,
                        left[n], right[n]);
    }
}

TEST(HeardModes, EveryGalleryModelIsPitchedWhereItsRenderSounds) {
    int models = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(KYMATA_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".kym") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++models;
        Model model;
        SettingsBlock settings;
        ASSERT_TRUE(LoadModelFile(entry.path().string(), model, settings));
        const ModeAnalysis modes =
            AnalyseHeardModes(model, settings, settings.renderOptions.sampleRate);
        ASSERT_TRUE(modes.hasLinearFundamental);
        std::vector<double> left, right;
        RenderGalleryModel(entry.path(), left, right);
        const int fs = settings.renderOptions.sampleRate;
        double lowest = 0.0;
        for (const std::vector<double>* channel : {&left, &right})
            if (const double f = LowestStrongPartial(*channel, fs); f > 0.0)
                lowest = lowest == 0.0 ? f : std::min(lowest, f);
        ASSERT_GT(lowest, 0.0);
        EXPECT_NEAR(Cents(modes.fundamentalHz, lowest), 0.0, 50.0)
            << modes.fundamentalHz << " Hz reported, " << lowest << " Hz rendered";
    }
    EXPECT_EQ(models, 10);
}

} // namespace
} // namespace kymata
