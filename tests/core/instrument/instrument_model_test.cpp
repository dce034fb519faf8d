// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/instrument_model.h"

#include "tests/core/engine/work_dir.h"
#include "tests/core/instrument/test_instruments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

// A model that cannot play is refused with the reason, before any sound: what
// the engine would not compute with, outputs that can never move, an input file
// that is no plain file, and a network that no note plays stably.
class InstrumentModelRefusal : public testing::WorkDirTest {};

TEST_F(InstrumentModelRefusal, SaysWhyAModelCannotPlay) {
    std::filesystem::create_directory("folder.wav");
    ASSERT_EQ(mkfifo("fifo.wav", 0600), 0);
    struct Case {
        const char* name;
        std::function<void(Model&, SettingsBlock&)> change;
        const char* reason;
    } const cases[] = {
        {"negative mass", [](Model& m, SettingsBlock&) { m.masses[3].m = -30.0; },
         "Mass 3: m must be 0 or a positive number"},
        {"damping not a number", [](Model& m, SettingsBlock&) { m.links[2].damping = NAN; },
         "Link 2: damping must be a finite number"},
        {"outputs on the posts",
         [](Model&, SettingsBlock& s) {
             s.setMarkerIndices({2, 3, 0, 1, 4, 5});
         },
         "The outputs are on fixed masses"},
        {"input file a folder",
         [](Model&, SettingsBlock& s) { s.renderOptions.setInputFile("folder.wav"); },
         "Input File not found!"},
        {"input file a FIFO",
         [](Model&, SettingsBlock& s) { s.renderOptions.setInputFile("fifo.wav"); },
         "Input File not found!"},
        {"no masses",
         [](Model& m, SettingsBlock& s) {
             m = Model();
             s.setMarkerIndices({0, 0, 0, 0, 0, 0});
         },
         "the model has no masses to play"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        SettingsBlock settings;
        testing::PluckedString(12, model, settings);
        c.change(model, settings);
        std::string error;
        EXPECT_FALSE(InstrumentModel::prepare(model, settings, "", 48000, {}, error));
        EXPECT_EQ(error, c.reason);
    }
}

// A moving mass of weight 0 does not move (its coefficient is 0); the model
// around it plays.
TEST_F(InstrumentModelRefusal, AMovingMassOfWeightZeroPlays) {
    Model model;
    SettingsBlock settings;
    testing::PluckedString(12, model, settings);
    model.masses[3].m = 0.0;
    EXPECT_TRUE(testing::PrepareOrFail(model, settings, 48000));
}

// An input file whose header claims more than it holds plays what it holds,
// then silence, without reserving memory for what it does not hold.
TEST_F(InstrumentModelRefusal, AnInputFileShorterThanItsHeaderPlaysWhatItHolds) {
    std::vector<std::uint8_t> wave = StereoWave({{1000, -1000}, {2000, -2000}});
    wave[40] = wave[41] = wave[42] = 0xFF; // data size: almost 4 GB
    wave[43] = 0xFF;
    wave.push_back(0x10); // half a frame more
    WriteAll("input.wav", wave);
    Model model;
    SettingsBlock settings;
    testing::PluckedString(12, model, settings);
    settings.renderOptions.setInputFile("input.wav");
    auto prepared = testing::PrepareOrFail(model, settings, 48000);
    ASSERT_TRUE(prepared);
    VoiceInput input = prepared->newInput();
    ASSERT_EQ(input.count, 3);
    double left = 0, right = 0;
    const double expected[][2] = {{1000, -1000}, {2000, -2000}, {16, 0}, {0, 0}};
    for (const auto& e : expected) {
        input.next(left, right);
        EXPECT_EQ(left, e[0] / 32767.0);
        EXPECT_EQ(right, e[1] / 32767.0);
    }
}

} // namespace
} // namespace kymata
