// SPDX-License-Identifier: GPL-3.0-or-later
// A render that would play silence says why instead, on the first render and
// on a replay; a model that sounds plays as before.
#include "tests/gui/editor/commands_fixture.h"

#include <functional>

namespace kymata {
namespace {

using namespace testing;

// Each case builds a small model, renders it to RAM twice and expects either one message that says
// why nothing would be heard, with nothing played, or a sound played without any message. The
// cases share a drawn row of masses and differ in what moves and where the outputs sit. A last
// test shows that Render to Disk gives the same message but still writes its file.
struct SilentCase {
    const char* what;
    std::function<void(Model&, SettingsBlock&)> build;
    const char* message; // null: the model sounds
};

class SilentRenderTest : public CommandsTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentRenderTest, SaysWhyInsteadOfPlayingSilence) {
    const SilentCase& c = GetParam();
    // 20000 Hz for 0.05 seconds is 1000 frames, which keeps the runs short. Both are set before
    // build, so a case could override them.
    doc->settings().renderOptions.sampleRate = 20000;
    doc->settings().renderOptions.renderLength = 0.05;
    c.build(doc->model(), doc->settings());
    // Nothing changes between the rounds, so the second finds a finished wave; the reason for the
    // silence must be given again and not just after a fresh run.
    for (int round = 0; round < 2; ++round) { // a render, then a replay
        // Both lists only grow, so they are emptied to let each round be counted alone.
        boxes.clear();
        plays.clear();
        frame->dispatchCommand(806);
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u) << c.what << " round " << round;
            EXPECT_EQ(boxes[0].text, c.message) << c.what;
            EXPECT_EQ(boxes[0].caption, "Render");
            // Information, not Critical as for a failed render: the run itself succeeded.
            EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
            EXPECT_TRUE(plays.empty()) << c.what;
        } else {
            EXPECT_TRUE(boxes.empty()) << c.what;
            EXPECT_EQ(plays.size(), 1u) << c.what;
        }
    }
}

// Gives masses 0 to 3 at x 40, 80, 120 and 160, joined by links 0-1, 1-2 and 2-3. The masses go in
// first because links name them by index. All are free and at rest, so a case must add a
// displacement to make anything move.
void Drawn(Model& m) {
    // What a new user draws: a row of free masses, links between them, the
    // markers where a new model has them (mass 0).
    for (int i = 0; i < 4; ++i)
        m.masses.insert(NewMass(40 + 40 * i, 60, false));
    for (int i = 0; i < 3; ++i)
        m.links.insert(NewLink(i, i + 1, DefaultCurve()));
}

INSTANTIATE_TEST_SUITE_P(
    Models, SilentRenderTest,
    ::testing::Values(SilentCase{"a freshly drawn string at rest",
                                 [](Model& m, SettingsBlock&) { Drawn(m); },
                                 "Nothing moves: give a mass z0 or v0, or an input"},
                      SilentCase{"outputs on a ground mass",
                                 [](Model& m, SettingsBlock& s) {
                                     Drawn(m);
                                     m.masses[0].fixed = 1;
                                     // Mass 2 starts displaced, so the model does move and the
                                     // first case's message would be wrong.
                                     m.masses[2].z0 = 4;
                                     s.outputRight = 0;
                                 },
                                 "The outputs are on fixed masses"},
                      SilentCase{"outputs on a mass nothing reaches",
                                 [](Model& m, SettingsBlock& s) {
                                     Drawn(m);
                                     m.masses[2].z0 = 4;
                                     // The fifth mass gets index 4. No link leads to it, so the
                                     // motion of the string cannot reach it.
                                     m.masses.insert(NewMass(300, 200, false));
                                     // Both outputs go to the lone mass: it is free, so the
                                     // message about fixed masses does not apply either.
                                     s.outputLeft = s.outputRight = 4;
                                     s.inputLeft = s.inputRight = 3;
                                 },
                                 "The output masses stay at rest"},
                      SilentCase{"a plucked string",
                                 [](Model& m, SettingsBlock& s) {
                                     Drawn(m);
                                     m.masses[2].z0 = 4;
                                     s.inputLeft = s.inputRight = 3;
                                     // Mass 1 is linked to the displaced mass 2, so the motion
                                     // reaches the outputs.
                                     s.outputLeft = s.outputRight = 1;
                                 },
                                 nullptr}),
    [](const ::testing::TestParamInfo<SilentCase>& info) {
        // Numbered, because the descriptions in what contain spaces, which a test name may not.
        return "Case" + std::to_string(info.index);
    });

// The message takes the place of the playing only, not of the copy: someone who asked for a file
// gets it, silent or not.
TEST_F(CommandsTest, SilentRenderToDiskStillWritesTheFile) {
    Model& m = doc->model();
    m.masses.insert(NewMass(40, 60, false));
    m.masses.insert(NewMass(80, 60, false));
    m.links.insert(NewLink(0, 1, DefaultCurve()));
    doc->settings().renderOptions.sampleRate = 20000;
    doc->settings().renderOptions.renderLength = 0.05;
    dialogAnswers.push_back(path("quiet.wav"));
    frame->dispatchCommand(805);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Nothing moves: give a mass z0 or v0, or an input");
    EXPECT_TRUE(plays.empty());
    // 0.05 seconds at 20000 Hz are 1000 frames of 4 bytes, so with the header the file has 4044
    // bytes: the full length, not a cut one.
    EXPECT_EQ(ReadFile(path("quiet.wav")).size(), 44 + 4 * 1000);
}

} // namespace
} // namespace kymata
