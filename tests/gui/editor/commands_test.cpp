// SPDX-License-Identifier: GPL-3.0-or-later
// The selection, clipboard, undo and generator commands of the editor window,
// the fader message and "Render on every Click".
#include "gui/audio/input_dialog.h"
#include "gui/editor/fader.h"
#include "gui/editor/fader_panel.h"
#include "tests/gui/editor/editing_fixture.h"

#include <QScrollBar>

#include <optional>

namespace kymata {
namespace {

using namespace testing;

using CommandTest = EditingTest;

// Runs editor commands against models built directly through the fixture's helpers, then checks
// the elements, the modified and needs-render flags, the undo state and the menu actions. Because
// the helpers insert straight into the model, without a command or a gesture, a flag or undo state
// seen afterwards comes from the step under test. Most cases call the window's own command
// handler. The copy and paste case goes through the frame instead, which passes the command to
// whichever document is active. The last two cases move a fader and count the models sent to the
// DSP after mouse and key gestures.
struct SelectCommand {
    int command;
    bool masses, links, texts;
};

class SelectCommandTest : public EditingTest,
                          public ::testing::WithParamInterface<SelectCommand> {};

TEST_P(SelectCommandTest, SelectsOneKindAndTool1WithoutAChange) {
    addMass(100, 100);
    addMass(200, 100);
    addLink(0, 1);
    addText(40, 200, "t");
    // Starting from the link tool makes the tool check below prove that the command itself
    // switched to the select tool.
    useTool(kToolLink);
    window->handleCommand(GetParam().command);
    // Everything was added unselected, so a true flag can only come from the command. One element
    // stands for each kind.
    EXPECT_EQ(bool(model().masses[1].selected), GetParam().masses);
    EXPECT_EQ(bool(model().links[0].selected), GetParam().links);
    EXPECT_EQ(bool(model().texts[0].selected), GetParam().texts);
    EXPECT_EQ(window->selectedTool(), kToolSelect);
    EXPECT_FALSE(window->isModified());
    EXPECT_FALSE(window->undoAvailable());
}

INSTANTIATE_TEST_SUITE_P(Commands, SelectCommandTest,
                         ::testing::Values(SelectCommand{cmd::kSelectAll, true, true, true},
                                           SelectCommand{cmd::kSelectMasses, true, false, false},
                                           SelectCommand{cmd::kSelectLinks, false, true, false},
                                           SelectCommand{cmd::kSelectTexts, false, false, true}));

// Only mass 1 is selected. Deleting it also takes link 1-2, which would lose an end. Old mass 2
// moves down to index 1, so link 0-2 becomes 0-1 and the output marker goes from 2 to 1.
TEST_F(CommandTest, ClearByEitherKeyDeletesTheSelectionAndUndoBringsItBack) {
    for (int command : {cmd::kClear, cmd::kClearKey}) {
        // The undo at the end of a round brings three masses back. Without emptying the lists, the
        // indices used for the links and the marker would mean other masses in the second round.
        model().masses.freeAll();
        model().links.freeAll();
        addMass(100, 100);
        addMass(200, 100, true);
        addMass(300, 100);
        addLink(0, 2);
        addLink(1, 2);
        settings().outputLeft = 2;
        window->handleCommand(command);
        ASSERT_EQ(model().masses.count(), 2) << command;
        ASSERT_EQ(model().links.count(), 1);
        EXPECT_EQ(model().links[0].massB, 1) << "renumbered";
        EXPECT_EQ(settings().outputLeft, 1) << "the marker keeps its mass";
        EXPECT_TRUE(window->isModified());
        EXPECT_TRUE(enabled(cmd::kUndo));
        window->handleCommand(cmd::kUndo);
        EXPECT_EQ(model().masses.count(), 3);
        // The marker is a setting, not part of the model, so the undo state has to cover the
        // settings as well.
        EXPECT_EQ(settings().outputLeft, 2);
    }
}

TEST_F(CommandTest, CopyAndPasteIntoAnotherDocument) {
    addMass(100, 100, true);
    addMass(200, 100, true);
    addMass(300, 100); // not copied, nor its link
    addLink(0, 1, true);
    addLink(1, 2, true);
    window->handleCommand(cmd::kCopy);
    EXPECT_FALSE(window->isModified());

    EditorWindow* other = frame->newDocument();
    // The new window must be the active one before the paste, since the frame's dispatch depends
    // on it.
    settle();
    ASSERT_EQ(frame->activeChildWidget(), other);
    Mass existing = NewMass(10, 10, false);
    // A selected mass is already there so that the test sees the paste take the selection away
    // from it.
    existing.selected = 1;
    other->model().masses.insert(existing);
    frame->dispatchCommand(cmd::kPaste);
    Model& pasted = other->model();
    ASSERT_EQ(pasted.masses.count(), 3);
    ASSERT_EQ(pasted.links.count(), 1);
    // Links store mass indices. The copied link 0-1 has to be shifted by the one mass already
    // present, which gives 1-2.
    EXPECT_EQ(pasted.links[0].massA, 1) << "numbered after the existing mass";
    EXPECT_EQ(pasted.links[0].massB, 2);
    // The paste is offset by 48 pixels from the copied place: 100 + 48 = 148.
    EXPECT_EQ(pasted.masses[1].x, 148);
    EXPECT_EQ(pasted.masses[1].y, 148);
    EXPECT_FALSE(pasted.masses[0].selected);
    EXPECT_TRUE(pasted.masses[2].selected);
    EXPECT_TRUE(pasted.links[0].selected);
    EXPECT_TRUE(other->isModified());
    EXPECT_TRUE(enabled(cmd::kUndo));
    // The next paste lies another 48 pixels on.
    frame->dispatchCommand(cmd::kPaste);
    // Masses 0 to 2 are from before, so index 3 is the first one of the second paste: 148 + 48 =
    // 196.
    EXPECT_EQ(pasted.masses[3].x, 196);
    frame->dispatchCommand(cmd::kUndo);
    // Undo takes back the second paste alone, from five masses to three.
    EXPECT_EQ(pasted.masses.count(), 3);
    EXPECT_EQ(model().masses.count(), 3) << "the source document is untouched";
}

TEST_F(CommandTest, CutThenPastePutsTheElementsBack48PixelsOn) {
    addMass(100, 100, true);
    addMass(200, 100, true);
    addLink(0, 1, true);
    // Any tool but the select tool will do here; the paste is expected to switch back to it.
    useTool(kToolMass);
    window->handleCommand(cmd::kCut);
    EXPECT_TRUE(model().masses.empty());
    EXPECT_TRUE(model().links.empty());
    window->handleCommand(cmd::kPaste);
    ASSERT_EQ(model().masses.count(), 2);
    EXPECT_EQ(model().masses[0].x, 148);
    EXPECT_EQ(model().links[0].massB, 1);
    EXPECT_EQ(window->selectedTool(), kToolSelect);
}

TEST_F(CommandTest, PasteThatDoesNotFitIsRefusedWhole) {
    addMass(100, 100, true);
    addMass(200, 100, true);
    addLink(0, 1, true);
    window->handleCommand(cmd::kCopy);
    EditorWindow* full = frame->newDocument();
    settle();
    while (!full->model().masses.full())
        full->model().masses.insert(NewMass(5, 5, false));
    // One free place against two copied masses. A paste that inserted until the list was full
    // would leave one mass and perhaps a broken link behind.
    full->model().masses.removeAt(0); // room for one of the two
    // A full copy, so the comparison also notices a changed selection or position and not just a
    // changed count.
    const Model before = full->model();
    full->handleCommand(cmd::kPaste);
    settle();
    EXPECT_EQ(full->model(), before);
    EXPECT_FALSE(full->undoAvailable());
    EXPECT_FALSE(full->isModified());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Paste"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("only 1 more")));
}

TEST_F(CommandTest, UndoAndRedoAlternateBetweenTwoStatesAndShowOnTheMenu) {
    EXPECT_FALSE(enabled(cmd::kUndo));
    EXPECT_FALSE(enabled(cmd::kRedo));
    window->handleCommand(cmd::kUndo); // nothing to undo: nothing happens
    EXPECT_FALSE(window->isModified());
    useTool(kToolMass);
    click({100, 100});
    EXPECT_TRUE(enabled(cmd::kUndo));
    // The second round shows that undo and redo can swap the same two states repeatedly without
    // losing either.
    for (int round = 0; round < 2; ++round) {
        window->handleCommand(cmd::kUndo);
        EXPECT_TRUE(model().masses.empty());
        EXPECT_FALSE(enabled(cmd::kUndo));
        EXPECT_TRUE(enabled(cmd::kRedo));
        // A second undo must not act as a redo and bring the mass back.
        window->handleCommand(cmd::kUndo);
        EXPECT_TRUE(model().masses.empty()) << "one level only";
        window->handleCommand(cmd::kRedo);
        EXPECT_EQ(model().masses.count(), 1);
        EXPECT_TRUE(enabled(cmd::kUndo));
        EXPECT_FALSE(enabled(cmd::kRedo));
    }
}

TEST_F(CommandTest, GeneratorsWorkOnTheSelectionAsOneUndoableChange) {
    for (int i = 0; i < 4; ++i)
        addMass(100 + 30 * i, 100 + 10 * i, true);
    addMass(400, 400);
    window->document().setNeedsRender(false);
    window->handleCommand(cmd::kCube);
    // Every pair among the four selected masses gets one link: 4 * 3 / 2 = 6. The unselected fifth
    // mass gets none.
    EXPECT_EQ(model().links.count(), 6);
    EXPECT_TRUE(window->needsRender());
    EXPECT_TRUE(enabled(cmd::kUndo));
    window->handleCommand(cmd::kMakeLine);
    // The line starts at the first selected mass (100, 100) and runs to the right in steps of 48,
    // so mass 3 lands at x 244.
    EXPECT_EQ(model().masses[3].x, 100 + 3 * 48);
    EXPECT_EQ(model().masses[3].y, 100);
    EXPECT_EQ(model().masses[4].x, 400) << "not selected";
    window->handleCommand(cmd::kUndo);
    // Only the line is undone. Mass 3 returns to 100 + 3 * 30 = 190, and the links of the earlier
    // command stay.
    EXPECT_EQ(model().masses[3].x, 190);
    EXPECT_EQ(model().links.count(), 6);
}

// One answer to the input dialog and the largest change it may cause. A spread of 0 means that
// each mass must keep its 30.
struct RandomCase {
    const char* name;
    int result; // of the input dialog: 1 OK, 2 Cancel
    const char* typed;
    double spread; // how far each m may move
};

class RandomMassTest : public EditingTest, public ::testing::WithParamInterface<RandomCase> {
protected:
    // The runner refers to local variables of the test body, so it is removed before the frame is
    // torn down.
    void TearDown() override {
        SetAskTextRunner({});
        EditingTest::TearDown();
    }
};

TEST_P(RandomMassTest, AsksForTheAmountAndChangesAlsoWhenCancelled) {
    for (int i = 0; i < 6; ++i)
        addMass(100 + 30 * i, 100, true);
    window->handleCommand(cmd::kSelectAll);
    QString prompt, preset;
    // The text arrives holding the preset and goes back holding the answer, so the preset has to
    // be saved before it is overwritten. On Cancel the text is left alone.
    SetAskTextRunner([&](QWidget*, const QString& p, QString& text, int) {
        prompt = p;
        preset = text;
        if (GetParam().result == 1) text = QString::fromLatin1(GetParam().typed);
        return GetParam().result;
    });
    window->document().setNeedsRender(false);
    window->handleCommand(cmd::kRandomMass);
    EXPECT_EQ(prompt, QStringLiteral("+/- kg*1e-9:"));
    EXPECT_EQ(preset, QStringLiteral("10"));
    bool moved = false;
    for (const Mass& m : model().masses) {
        // With 5 typed the range is 25 to 35. In the huge case 30 - 999999 is negative, and the
        // lower limit of 0.01 applies instead.
        EXPECT_GE(m.m, std::max(0.01, 30.0 - GetParam().spread));
        EXPECT_LE(m.m, 30.0 + GetParam().spread);
        moved = moved || m.m != 30.0;
    }
    EXPECT_EQ(moved, GetParam().spread > 0);
    // These hold for a cancelled dialog too, although no mass has moved.
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(window->needsRender());
    EXPECT_TRUE(enabled(cmd::kUndo));
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomMassTest,
                         ::testing::Values(RandomCase{"Cancelled", 2, "", 0},
                                           RandomCase{"Zero", 1, "0", 0},
                                           RandomCase{"Negative", 1, "-7", 0},
                                           RandomCase{"Five", 1, "5", 5},
                                           RandomCase{"NotANumberKeepsTen", 1, "abc", 10},
                                           RandomCase{"Huge", 1, "5000000", 999999}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandTest, FaderMovesTheFaderMassUnlessItIsAnInputMass) {
    auto* faders = qobject_cast<FaderPanel*>(frame->faderPanel());
    if (!faders) GTEST_SKIP() << "no fader panel";
    addMass(100, 100);
    addMass(200, 100);
    settings().faderLeft = 1;
    // Mass 1 is now both the fader's target and the left input, and the input wins.
    settings().inputLeft = 1;
    faders->fader(1)->setPosition(0); // the top: +1.00
    EXPECT_EQ(model().masses[1].z0, 0.0) << "an input mass is driven by the input";
    EXPECT_TRUE(window->isModified());
    // The input moves to mass 0, which leaves mass 1 free to follow the fader.
    settings().inputLeft = 0;
    faders->fader(1)->setPosition(1);
    EXPECT_NEAR(model().masses[1].z0, 1000.0 * Fader::ValueAt(1), 1e-9);
    // Fader moves mark the document as modified but leave no undo state.
    EXPECT_FALSE(window->undoAvailable());
}

TEST_F(CommandTest, RenderOnEveryClickSendsTheModelAfterEachGesture) {
    int downloads = 0;
    QObject::connect(frame.get(), &MainWindow::modelToDsp, frame.get(),
                     [&downloads](const Document&) { ++downloads; });
    addMass(100, 100);
    // The click hits empty canvas, away from the mass at (100, 100), so the count does not depend
    // on an edit.
    click({300, 300});
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(downloads, 0) << "the option is off";
    settings().renderOptions.renderOnClick = 1;
    click({300, 300});
    EXPECT_EQ(downloads, 1);
    QTest::keyClick(window, Qt::Key_A);
    // A key click is a press and a release, yet only one model is sent.
    EXPECT_EQ(downloads, 2) << "any key release";
    QTest::mouseDClick(canvas(), Qt::LeftButton, {}, {300, 300});
    EXPECT_EQ(downloads, 3);
}

} // namespace
} // namespace kymata
