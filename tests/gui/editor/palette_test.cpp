// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/app_state.h"
#include "gui/app/main_window.h"
#include "gui/app/view3d_commands.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/fader.h"
#include "gui/editor/fader_panel.h"
#include "gui/editor/tool_palette.h"
#include "gui/view3d/view3d_window.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace kymata {
namespace {

// --- tool palette -------------------------------------------------------------

TEST(ToolPalette, ClickRuleGivesTheNextButtonInAGap) {
    // Buttons 1 to 5 are 24 pixels high and end at 119, buttons 6 to 11 are 14 high from 132 to
    // 215, and button 12 starts at 228. A click in either gap counts for the button below it, so
    // 120 gives 6 and 216 gives 12. Below the last button the rule still answers, with 16, so
    // callers must check the range.
    const struct {
        int y, button;
    } cases[] = {{0, 1},    {23, 1},   {24, 2},   {119, 5},  {120, 6},  {131, 6},  {132, 6},
                 {145, 6},  {146, 7},  {215, 11}, {216, 12}, {228, 12}, {229, 12}, {251, 12},
                 {252, 13}, {299, 14}, {300, 15}, {323, 15}, {324, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(ToolPalette::ButtonAt(ToolPalette::kEditorMode, c.y), c.button) << c.y;
    const int tops[] = {0, 24, 48, 72, 96, 132, 146, 160, 174, 188, 202, 228, 252, 276, 300};
    for (int k = 1; k <= 15; ++k) {
        EXPECT_EQ(ToolPalette::ButtonTop(ToolPalette::kEditorMode, k), tops[k - 1]) << k;
        // The two functions have to agree: the top row of a button belongs to that button.
        EXPECT_EQ(ToolPalette::ButtonAt(ToolPalette::kEditorMode, tops[k - 1]), k) << k;
    }
    EXPECT_EQ(ToolPalette::ButtonAt(ToolPalette::k3dMode, 50), 3);
    // The 3D mode has three buttons of 24 pixels, so 72 is already past the end and gives 4.
    EXPECT_EQ(ToolPalette::ButtonAt(ToolPalette::k3dMode, 72), 4);
}

// Members are destroyed in reverse order, so the spy goes before the palette and the palette
// before the area that is its parent.
struct PaletteFixture : ::testing::Test {
    QMdiArea area;
    ToolPalette palette{&area};
    QSignalSpy commands{&palette, &ToolPalette::command};

    // Runs the event loop first, because commands arrive only through it, and then empties the
    // spy. Each call therefore returns just the commands since the last one.
    std::vector<int> Posted() {
        QApplication::processEvents();
        std::vector<int> numbers;
        for (const QList<QVariant>& args : commands)
            numbers.push_back(args.at(0).toInt());
        commands.clear();
        return numbers;
    }
    // Counts over all fifteen editor buttons whatever the mode, so a button left pressed by the
    // other mode would show up.
    int PressedCount() {
        int n = 0;
        for (int k = 1; k <= 15; ++k)
            n += palette.isPressed(k);
        return n;
    }
};

TEST_F(PaletteFixture, StartsInTheEditorModeWithTheSelectTool) {
    EXPECT_EQ(palette.mode(), ToolPalette::kEditorMode);
    EXPECT_EQ(palette.selectedTool(), 1);
    EXPECT_EQ(PressedCount(), 1);
    EXPECT_EQ(palette.width(), 51);
    // The last button starts at 300 and is 24 high, and one more pixel makes 325. The 3D mode's 73
    // is 3 * 24 + 1 in the same way.
    EXPECT_EQ(palette.clientSize().height(), 325);
    EXPECT_EQ(palette.pos(), QPoint(10, 90));
    EXPECT_EQ(palette.parentWidget(), &area);
}

TEST_F(PaletteFixture, ToolButtonsSelectCommandButtonsPost) {
    palette.clickAt(120); // the gap above the first marker tool
    EXPECT_EQ(palette.selectedTool(), 6);
    EXPECT_EQ(PressedCount(), 1);
    EXPECT_TRUE(Posted().empty());

    // These heights fall on buttons 12 to 15, the command buttons, in that order.
    const struct { int y, number; } buttons[] = {{230, 802}, {260, 805}, {280, 806}, {310, 810}};
    for (const auto& b : buttons) {
        palette.clickAt(b.y);
        // Posted, not sent: nothing arrives before the event loop runs.
        EXPECT_EQ(commands.count(), 0);
        EXPECT_EQ(Posted(), std::vector<int>{b.number}) << b.y;
    }
    EXPECT_EQ(palette.selectedTool(), 6); // commands leave the tool alone

    // While a command button is shown pressed, a click on it is ignored; once released, it posts
    // again.
    palette.press(14); // a render to RAM runs
    palette.clickAt(280);
    EXPECT_TRUE(Posted().empty());
    palette.release(14);
    palette.clickAt(280);
    EXPECT_EQ(Posted(), std::vector<int>{806});

    palette.clickAt(324); // below the last button
    // A click above the first button is ignored like one below the last: no command, and the tool
    // stays.
    palette.clickAt(-3);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(palette.selectedTool(), 6);
}

TEST_F(PaletteFixture, ModeChangeResetsTheToolOnlyWhenItChanges) {
    palette.selectTool(4);
    // Setting the mode that is already set must leave the tool alone.
    palette.setMode(ToolPalette::kEditorMode);
    EXPECT_EQ(palette.selectedTool(), 4);

    // A pressed command button does not survive the change of mode; afterwards only button 1 is
    // down.
    palette.press(13);
    palette.setMode(ToolPalette::k3dMode);
    EXPECT_EQ(palette.clientSize().height(), 73);
    EXPECT_TRUE(palette.isPressed(1));
    EXPECT_EQ(PressedCount(), 1);
    palette.clickAt(30);
    EXPECT_TRUE(palette.isPressed(2));
    EXPECT_FALSE(palette.isPressed(1));
    palette.clickAt(80); // no fourth button in this mode
    EXPECT_TRUE(palette.isPressed(2));

    palette.setMode(ToolPalette::kEditorMode);
    // The way back starts at the select tool again and does not bring back tool 4.
    EXPECT_EQ(palette.selectedTool(), 1);
    EXPECT_EQ(palette.clientSize().height(), 325);
}

TEST_F(PaletteFixture, ViewRenderButtonPostsAndTheTimerReleasesIt) {
    palette.setMode(ToolPalette::k3dMode);
    palette.clickAt(50);
    // The third button here posts the same number as button 15 in the editor mode.
    EXPECT_EQ(Posted(), std::vector<int>{810});
    palette.press(3); // the 3D view shows it pressed while it restarts
    palette.clickAt(50);
    EXPECT_TRUE(Posted().empty());
    // Two timer periods and a margin, so that the release does not depend on where in a period the
    // press fell.
    QTest::qWait(2 * ToolPalette::kTimerMs + 50);
    EXPECT_FALSE(palette.isPressed(3));
    // The timer lets go of the render button only, and the chosen view tool stays down.
    EXPECT_TRUE(palette.isPressed(1));
}

TEST_F(PaletteFixture, PressedButtonsAreDrawnInvertedAndRamButtonFollowsTheRenderState) {
    palette.show();
    // Cuts one button out of a picture of the whole panel. The caption height is added because
    // button tops count from the client area, and buttons 6 to 11 are 14 pixels high instead of
    // 24.
    const auto button = [&](int k) {
        const int top = FloatingPanel::kCaptionHeight + ToolPalette::ButtonTop(1, k);
        return palette.grab().toImage().copy(1, top, 48, k >= 6 && k <= 11 ? 14 : 24);
    };
    QImage up = button(2);
    ASSERT_FALSE(up.isNull());
    palette.selectTool(2);
    QImage down = button(2);
    // Inverting the raised picture must give the pressed one. Both are converted to RGB32 so that
    // the comparison is about colours and not about the image format.
    up.invertPixels();
    EXPECT_EQ(down.convertToFormat(QImage::Format_RGB32), up.convertToFormat(QImage::Format_RGB32));

    // The palette starts out showing that a render is needed, so the first picture is the one to
    // come back to.
    EXPECT_TRUE(palette.showsNeedsRender());
    const QImage needs = button(14);
    palette.showRenderState(false);
    EXPECT_NE(button(14), needs);
    palette.showRenderState(true);
    EXPECT_EQ(button(14), needs);
}

TEST_F(PaletteFixture, RefusesToCloseUnlessAllowed) {
    palette.show();
    // close() returns false when the window refuses, and the panel must also still be showing.
    EXPECT_FALSE(palette.close());
    EXPECT_FALSE(palette.isHidden());
    palette.setMayClose(true);
    EXPECT_TRUE(palette.close());
}

// --- faders -------------------------------------------------------------------

TEST(Fader, ValueCurveIsFineNearTheMiddleAndRoundedToHundredths) {
    // Position 0 is the top with +1 and 100 the bottom with -1, and the curve is symmetric: 25 and
    // 75 give 0.24 and -0.24. The five steps from 50 to 45 change the value by 0.03, the ten from
    // 10 to 0 by 0.41.
    const struct {
        int position;
        double value;
    } cases[] = {{0, 1.0},  {10, 0.59},  {25, 0.24},  {45, 0.03},  {49, 0.01},
                 {50, 0.0}, {51, -0.01}, {55, -0.03}, {75, -0.24}, {100, -1.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Fader::ValueAt(c.position), c.value) << c.position;
}

TEST(Fader, MovingShowsAndSendsTheValue) {
    std::vector<std::pair<int, double>> sent;
    // The sender is shared by all faders and here refers to a local vector, so it has to be
    // cleared before the test ends.
    Fader::SetDspSender([&](int parameter, double value) { sent.emplace_back(parameter, value); });
    // Fader number 2, driving DSP parameter 30. The signal carries the number and the sender gets
    // the parameter.
    Fader fader(nullptr, 2, 30);
    QSignalSpy changed(&fader, &Fader::changed);
    EXPECT_EQ(fader.valueLabel()->text(), "0.00");
    EXPECT_EQ(fader.scrollBar()->minimum(), 0);
    EXPECT_EQ(fader.scrollBar()->maximum(), 100);

    // Without a board the label and the signal still follow the move, and only the sender stays
    // silent.
    SetDspPresent(false);
    fader.setPosition(25);
    EXPECT_EQ(fader.valueLabel()->text(), "0.24");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    EXPECT_DOUBLE_EQ(changed.at(0).at(1).toDouble(), 0.24);
    EXPECT_TRUE(sent.empty()); // no board, nothing for the DSP

    SetDspPresent(true);
    fader.setPosition(100);
    fader.resetButton()->click();
    // The flag is global, so it is put back before any check can end the test.
    SetDspPresent(false);
    EXPECT_EQ(fader.position(), 50);
    EXPECT_EQ(fader.valueLabel()->text(), "0.00");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::pair<int, double>{30, -1.0}));
    EXPECT_EQ(sent[1], (std::pair<int, double>{30, 0.0}));
    // One move without the board, one with it and one reset make three signals; sending to the DSP
    // does not replace them.
    EXPECT_EQ(changed.count(), 3);
    // Reset at the centre still sends the value.
    fader.reset();
    EXPECT_EQ(changed.count(), 4);
    Fader::SetDspSender(nullptr);
}

// --- the panels in the frame --------------------------------------------------

struct FrameFixture : ::testing::Test {
    MainWindow frame;
    // The frame hands out its panels as a more general type. The cast gives null if it is
    // something else, hence the null checks in the first test.
    ToolPalette* palette() { return qobject_cast<ToolPalette*>(frame.toolPalette()); }
    FaderPanel* faders() { return qobject_cast<FaderPanel*>(frame.faderPanel()); }
};

TEST_F(FrameFixture, PanelsFloatOverTheMdiAreaAndSurviveCloseAll) {
    ASSERT_NE(palette(), nullptr);
    ASSERT_NE(faders(), nullptr);
    EXPECT_EQ(palette()->parentWidget(), frame.mdiArea());
    EXPECT_EQ(faders()->parentWidget(), frame.mdiArea());
    EXPECT_EQ(faders()->width(), 84);
    EXPECT_EQ(faders()->clientSize().height(), 171);
    frame.show();
    frame.newDocument();
    frame.newDocument();
    // Moving one panel and hiding the other gives the Tile command something to undo: it must put
    // both back in their places and show them.
    palette()->move(300, 300);
    faders()->hide();
    frame.dispatchCommand(24336); // Tile
    EXPECT_EQ(palette()->pos(), QPoint(10, 90));
    EXPECT_EQ(faders()->pos(), QPoint(70, 90));
    EXPECT_TRUE(faders()->isVisible());
    // Command 902 hides the palette and 901 shows it; the fader panel is not affected.
    frame.dispatchCommand(902);
    EXPECT_FALSE(palette()->isVisible());
    frame.dispatchCommand(901);
    EXPECT_TRUE(palette()->isVisible());
    // The panels are children of the MDI area but not its subwindows, so closing all documents
    // leaves them standing.
    ASSERT_TRUE(frame.closeAllChildren());
    EXPECT_TRUE(frame.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(palette()->isVisible());
    EXPECT_TRUE(faders()->isVisible());
}

TEST_F(FrameFixture, PaletteButtonsReachTheFrameAndDocumentsSetTheEditorMode) {
    frame.show();
    EditorWindow* document = frame.newDocument();
    ASSERT_NE(document, nullptr);
    // The palette is put into the other mode first, so that activating the document has something
    // to change.
    palette()->setMode(ToolPalette::k3dMode);
    document->childActivated();
    EXPECT_EQ(palette()->mode(), ToolPalette::kEditorMode);
    document->setNeedsRender(false);
    EXPECT_FALSE(palette()->showsNeedsRender());
    document->setNeedsRender(true);
    EXPECT_TRUE(palette()->showsNeedsRender());

    // A command button acts like the menu item: the active document gets it.
    std::vector<const Document*> reached;
    // Addresses are recorded to prove that the active document itself was sent and not a copy of
    // it.
    QObject::connect(document, &EditorWindow::modelToDsp, &frame,
                     [&](const Document& sent) { reached.push_back(&sent); });
    document->model().masses.insert(NewMass(10, 10, false));
    QApplication::processEvents(); // the quiet DSP reset after the first show
    // The board is declared present only for this click and only after the pending events have
    // run, so nothing but the button can reach the slot.
    App().dspPresent = true;
    palette()->clickAt(ToolPalette::ButtonTop(1, 12)); // Render on DSP
    EXPECT_TRUE(reached.empty());
    QApplication::processEvents();
    App().dspPresent = false;
    EXPECT_EQ(reached, std::vector<const Document*>{&document->document()});
}

TEST_F(FrameFixture, FaderMovesTheFaderMassOfTheActiveDocument) {
    frame.show();
    EditorWindow* document = frame.newDocument();
    ASSERT_NE(document, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(frame.activeChildWidget(), document);
    Fader* left = faders()->fader(1);

    // No masses: nothing happens.
    left->setPosition(0);
    EXPECT_FALSE(document->isModified());

    Model& model = document->model();
    model.masses.insert(NewMass(10, 10, false)); // 0: input masses
    model.masses.insert(NewMass(50, 10, false)); // 1
    model.masses.insert(NewMass(90, 10, true));  // 2: fixed
    SettingsBlock& settings = document->settings();
    // Mass 0 becomes an input mass on both sides, which makes it one that the fader must not
    // displace.
    settings.inputLeft = 0;
    settings.inputRight = 0;
    const struct {
        int faderMass;
        int position;
        // z0 is the fader value times 1000, so position 25 with 0.24 gives 240. The input mass and
        // the fixed mass keep 0, although the document is still marked as modified and in need of
        // a render.
        double z0;
    } cases[] = {{1, 0, 1000}, {1, 25, 240}, {1, 100, -1000}, {0, 0, 0}, {2, 0, 0}};
    for (const auto& c : cases) {
        settings.faderLeft = c.faderMass;
        document->document().setModified(false);
        document->setNeedsRender(false);
        // A fader already at the wanted position is first moved to the centre, so that the next
        // line is a real move. The first row needs this, as the fader was left at 0 above.
        left->setPosition(c.position == left->position() ? 50 : c.position);
        left->setPosition(c.position);
        EXPECT_TRUE(document->isModified());
        EXPECT_TRUE(document->needsRender());
        EXPECT_DOUBLE_EQ(model.masses[c.faderMass].z0, c.z0) << c.faderMass << " " << c.position;
        // Cleared so that the next row does not see a displacement left by this one.
        model.masses[c.faderMass].z0 = 0;
    }
    EXPECT_FALSE(document->undoAvailable()); // no undo snapshot

    // Fader 2 moves faderRight only.
    settings.faderLeft = 1;
    // Both faders now name mass 1. The left one stands at 0, which would give 1000, so 590 can
    // only come from fader 2 at 0.59.
    settings.faderRight = 1;
    faders()->fader(2)->setPosition(10);
    EXPECT_DOUBLE_EQ(model.masses[1].z0, 590);
    EXPECT_DOUBLE_EQ(faders()->faderValue(2), 0.59);
}

TEST_F(FrameFixture, A3dViewUsesThePaletteInItsMode) {
    frame.show();
    EditorWindow* document = frame.newDocument();
    ASSERT_NE(document, nullptr);
    document->model().masses.insert(NewMass(100, 100, false));
    // A slow animation, so no timer tick falls between the counts below even
    // on a loaded machine.
    document->settings().renderOptions.viewRate = 0.1;
    // A tool other than the first, so that the reset to button 1 in the 3D mode can be seen.
    palette()->selectTool(5);
    View3dWindow* view = OpenView3d(*document, frame);
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    view->childActivated();
    EXPECT_EQ(palette()->mode(), ToolPalette::k3dMode);
    EXPECT_TRUE(palette()->isPressed(1));
    EXPECT_EQ(palette()->clientSize().height(), 73);

    // The 3D view's render button restarts the active view through the frame.
    frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    QApplication::processEvents();
    ASSERT_EQ(frame.activeChildWidget(), view);
    const std::int16_t ticks = view->tickCount();
    palette()->clickAt(ToolPalette::ButtonTop(ToolPalette::k3dMode, 3));
    QApplication::processEvents();
    // A restart may not leave the count higher than before. Equality is allowed because the
    // animation may not have ticked yet.
    EXPECT_LE(view->tickCount(), ticks);

    // A fader move while the view is active changes no document.
    faders()->fader(1)->setPosition(0);
    // The fader acts on the active child, which is now the view and not an editor, so mass 0 keeps
    // its z0.
    EXPECT_DOUBLE_EQ(document->model().masses[0].z0, 0.0);
    frame.closeAllChildren();
}

} // namespace
} // namespace kymata
