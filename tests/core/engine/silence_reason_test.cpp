// SPDX-License-Identifier: GPL-3.0-or-later
// Why a model renders silence, and that what it says holds: the engine run
// of each silent case stays flat, the others move.
#include "core/engine/engine_arrays.h"
#include "core/engine/silence_reason.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

// A string of five masses between two ground masses (0 and 6), every link
// type along it; markers as a new model has them: all on mass 0.
void String(Model& model) {
    // Insertion order fixes the indices: the ground masses become 0 and 6 and the free ones 1 to
    // 5, which the links below and the edits in the cases count on.
    model.masses.insert(MakeMass(30, 0, 0, true));
    for (int i = 1; i <= 5; ++i)
        model.masses.insert(MakeMass(30, 0, 0));
    model.masses.insert(MakeMass(30, 0, 0, true));
    const std::uint8_t types[] = {kLinkNorm, kLinkHammer, kLinkBow,
                                  kLinkGum,  kLinkEnergy, kLinkNorm};
    // Link i joins masses i and i + 1, so seven masses need exactly the six types listed; a longer
    // string needs a longer list too.
    for (int i = 0; i < 6; ++i)
        model.links.insert(MakeLink(i, i + 1, types[i], 0.3, 100));
}

struct Case {
    const char* what;
    // Edits the finished string in place before the model is judged and loaded, so each case
    // states only how it differs from a new model.
    std::function<void(Model&, SettingsBlock&)> change;
    SilenceReason expected;
};

class SilenceReasonTest : public ::testing::TestWithParam<Case> {};

TEST_P(SilenceReasonTest, SaysWhyAndTheEngineAgrees) {
    Model model;
    SettingsBlock settings;
    String(model);
    GetParam().change(model, settings);
    const SilenceReason reason = WhySilent(model, settings);
    // A mismatch does not end the test: the reason actually returned is still held against the
    // engine run below.
    EXPECT_EQ(reason, GetParam().expected) << GetParam().what;

    // The engine run: a claimed silence keeps both outputs where they start.
    // Without an input file the inputs are 0, as a render feeds them.
    if (!settings.renderOptions.inputFileString().empty()) return;
    auto arrays = EngineArrays::allocate();
    // A marker that names no mass is refused before any run.
    if (arrays->loadModel(22050, model, settings) == LoadResult::kBadMassIndex) return;
    double left = 0, right = 0, firstLeft = 0, firstRight = 0, change = 0;
    // 2000 samples at 22050 Hz are about 91 ms, time for a disturbance to pass through the links
    // between the displaced mass and the output.
    for (int n = 0; n < 2000; ++n) {
        arrays->advance(0.0, 0.0, left, right);
        // An output may rest away from zero, as on a fixed mass with a z0, so silence is measured
        // from the first sample and not from 0.
        if (n == 0) {
            firstLeft = left;
            firstRight = right;
        }
        // Keeps the largest departure of either channel, so one moving output is enough to count
        // as sound.
        change = std::max({change, std::fabs(left - firstLeft), std::fabs(right - firstRight)});
    }
    if (reason == SilenceReason::kNone)
        EXPECT_GT(change, 0.0) << GetParam().what;
    else
        EXPECT_EQ(change, 0.0) << GetParam().what;
}

// Tests are named by index because the descriptions hold spaces and punctuation that test names
// may not contain; a case inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Models, SilenceReasonTest,
    ::testing::Values(Case{"a new model: markers on the ground mass 0",
                           [](Model&, SettingsBlock&) {}, SilenceReason::kOutputsOnFixedMasses},
                      Case{"outputs on both ground masses, a mass plucked",
                           [](Model& m, SettingsBlock& s) {
                               m.masses[3].z0 = 5;
                               s.outputLeft = 0;
                               s.outputRight = 6;
                           },
                           SilenceReason::kOutputsOnFixedMasses},
                      Case{"outputs on a mass the model does not have",
                           [](Model& m, SettingsBlock& s) {
                               m.masses[3].z0 = 5;
                               // With seven masses, index 40 makes the load return kBadMassIndex,
                               // so here only the reason is checked and no samples are run.
                               s.outputLeft = s.outputRight = 40;
                           },
                           SilenceReason::kOutputsOnFixedMasses},
                      Case{"outputs on free masses, nothing displaced",
                           [](Model&, SettingsBlock& s) { s.outputLeft = s.outputRight = 3; },
                           SilenceReason::kNothingMoves},
                      Case{"only an input mass displaced, no input file",
                           [](Model& m, SettingsBlock& s) {
                               // The input writes 0 over the position but not over the previous
                               // one: the first step gives about 2 * 0 - 0.005 = -0.005, later
                               // ones stay near 0, and that jump is the sound.
                               m.masses[1].z0 = 5;
                               s.inputLeft = s.inputRight = 1;
                               s.outputLeft = s.outputRight = 1;
                           },
                           SilenceReason::kNone},
                      Case{"a free mass displaced",
                           [](Model& m, SettingsBlock& s) {
                               // Mass 1 at 0 lies below mass 2 at 0.005, so Hammer link 1 acts and
                               // sets mass 2 moving; Bow link 2 and Gum link 3 carry that on to
                               // mass 4.
                               m.masses[2].z0 = 5;
                               s.outputLeft = s.outputRight = 4;
                           },
                           SilenceReason::kNone},
                      Case{"a free mass moving",
                           [](Model& m, SettingsBlock& s) {
                               m.masses[5].v0 = 0.5;
                               s.outputLeft = 3;
                               // The right output stays flat on a ground mass; the left one alone
                               // makes the model audible.
                               s.outputRight = 0;
                           },
                           SilenceReason::kNone},
                      Case{"a ground mass moving (a bow)",
                           [](Model& m, SettingsBlock& s) {
                               // A fixed mass feels no force but drifts at its start velocity,
                               // pulling mass 5 along through link 5.
                               m.masses[6].v0 = 3;
                               s.outputLeft = s.outputRight = 5;
                           },
                           SilenceReason::kNone},
                      Case{"a ground mass set off",
                           [](Model& m, SettingsBlock& s) {
                               m.masses[0].z0 = 3;
                               // The inputs move off mass 0, where they would write 0 over its
                               // offset before every step; on mass 6 they write the 0 it already
                               // has.
                               s.inputLeft = s.inputRight = 6;
                               s.outputLeft = s.outputRight = 1;
                           },
                           SilenceReason::kNone},
                      Case{"at rest but driven by an input file",
                           [](Model&, SettingsBlock& s) {
                               // A failed assertion here leaves only this lambda, not the test
                               // body. The file name also ends the test after the reason check,
                               // before any engine run.
                               ASSERT_TRUE(s.renderOptions.setInputFile("in.wav"));
                               s.inputLeft = 1;
                               s.outputLeft = s.outputRight = 4;
                           },
                           SilenceReason::kNone}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

TEST(SilenceMessageTest, SaysWhatTheUserCanChange) {
    EXPECT_STREQ(SilenceMessage(SilenceReason::kOutputsOnFixedMasses),
                 "The outputs are on fixed masses");
    EXPECT_STREQ(SilenceMessage(SilenceReason::kNothingMoves),
                 "Nothing moves: give a mass z0 or v0, or an input");
}

} // namespace
} // namespace kymata
