// SPDX-License-Identifier: GPL-3.0-or-later
// Selecting by click and rubber band, moving with and without the grid.
#include "tests/gui/editor/editing_fixture.h"

namespace kymata {
namespace {

using namespace testing;

using SelectMoveTest = EditingTest;

// The tests send mouse and key events to the canvas in pixels and read the result from the model:
// positions through this helper, selection from the flags that masses, links and texts carry. A
// press picks what lies under it, and the moves that follow shift the whole selection, or draw a
// rubber band when the press hit nothing. With the grid on, a move happens in steps of whole
// cells; with it off, the selection follows the mouse up to the limits of the sheet. Moving marks
// the document modified and can be undone, while selecting does neither.
QPoint At(const Mass& m) {
    return {m.x, m.y};
}

TEST_F(SelectMoveTest, SnappedMoveGoesInWholeGridStepsToCellCentres) {
    // The expected positions depend on snapping being on, which is the setting a new window starts
    // with.
    ASSERT_EQ(settings().snapToGrid, 1);
    addMass(100, 100, true);
    // 20 pixels are less than a cell: nothing moves, nothing changes.
    drag({100, 100}, {120, 100});
    EXPECT_EQ(At(model().masses[0]), QPoint(100, 100));
    EXPECT_FALSE(window->isModified());
    EXPECT_FALSE(window->undoAvailable());
    // 30 pixels move once, onto the centre of a cell.
    window->document().setNeedsRender(false);
    drag({100, 100}, {130, 100});
    // The centres lie 24 pixels apart, at 12, 36 and so on: x goes from 100 into the cell from 120
    // to 144, with centre 132. The mouse kept its y, yet y goes to 108, the centre of the cell
    // from 96 to 120.
    EXPECT_EQ(At(model().masses[0]), QPoint(132, 108));
    EXPECT_TRUE(window->isModified());
    EXPECT_FALSE(window->needsRender()) << "positions do not change the sound";
}

// Had the distance been counted from the press at x 100, the move to 150 would be 50 pixels, two
// whole cells, and would cause a second step. Counted from 130 it is only 20.
TEST_F(SelectMoveTest, SnappedMoveCountsFromWhereTheLastStepHappened) {
    addMass(100, 100, true);
    press({100, 100});
    moveTo({130, 100}); // a step; the count starts again at x 130
    moveTo({150, 100}); // 20 beyond it: no step
    EXPECT_EQ(At(model().masses[0]), QPoint(132, 108));
    moveTo({154, 100}); // 24 beyond it: the next step
    release({154, 100});
    // One more cell to the right: 132 + 24 = 156. The row stays at its centre, 108.
    EXPECT_EQ(At(model().masses[0]), QPoint(156, 108));
}

TEST_F(SelectMoveTest, UnsnappedMoveFollowsTheMouseAndStopsAtTheEdges) {
    settings().snapToGrid = 0;
    addMass(100, 100, true);
    press({100, 100});
    moveTo({130, 115});
    EXPECT_EQ(At(model().masses[0]), QPoint(130, 115));
    moveTo({-50, 115});
    // Each axis is limited on its own: x stops at 0 while y keeps following the mouse.
    EXPECT_EQ(At(model().masses[0]), QPoint(0, 115));
    release({-50, 115});

    // The far limits come from the window's outer size plus 960 and 920.
    const QSize outer = window->parentWidget()->size();
    // The mass was left at x 0. It is put back under the point of the next press, still selected,
    // so that the drag takes hold of it.
    model().masses[0].x = 100;
    drag({100, 115}, {100 + 5000, 115 + 5000});
    // An outer size of 600 by 400, for example, gives a limit of (1560, 1320). The drag goes 5000
    // pixels each way to get past it.
    EXPECT_EQ(At(model().masses[0]), QPoint(outer.width() + 960, outer.height() + 920));
}

// The normal size is read before maximising, because the limits must come from it and not from the
// larger size the window has during the drag.
TEST_F(SelectMoveTest, LimitsKeepTheNormalSizeWhileTheWindowIsMaximised) {
    settings().snapToGrid = 0;
    QWidget* outer = window->parentWidget();
    const QSize normal = outer->size();
    outer->showMaximized();
    settle();
    // If maximising changed nothing, the final check could not tell the two sizes apart.
    ASSERT_NE(outer->size(), normal);
    addMass(100, 100, true);
    drag({100, 100}, {5100, 5100});
    EXPECT_EQ(At(model().masses[0]), QPoint(normal.width() + 960, normal.height() + 920));
}

// A press on a mass that is already selected keeps the others selected; picking it alone would
// leave masses 0 and 2 behind. All selected elements shift by the same (10, -5).
TEST_F(SelectMoveTest, ClickOnAMassOfTheSelectionMovesTheWholeSelection) {
    settings().snapToGrid = 0;
    addMass(100, 100, true);
    addMass(200, 100, true);
    // The last argument makes this a fixed mass, one that is held still in the sound but not on
    // the sheet.
    addMass(300, 100, true, true);
    addMass(300, 200);
    addText(50, 200, "label", true);
    drag({200, 100}, {210, 95});
    EXPECT_EQ(At(model().masses[0]), QPoint(110, 95));
    EXPECT_EQ(At(model().masses[1]), QPoint(210, 95));
    EXPECT_EQ(At(model().masses[2]), QPoint(310, 95)) << "fixed masses move too";
    EXPECT_EQ(At(model().masses[3]), QPoint(300, 200));
    EXPECT_EQ(model().texts[0].x, 60);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(model().masses[i].selected);
}

// A plain click replaces the selection, so mass 0 loses its flag; with Shift, mass 1 keeps its
// flag and mass 2 joins it.
TEST_F(SelectMoveTest, ClickPicksOneAndShiftAdds) {
    addMass(100, 100, true);
    addMass(200, 100);
    addMass(300, 100);
    click({200, 100});
    EXPECT_FALSE(model().masses[0].selected);
    EXPECT_TRUE(model().masses[1].selected);
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ShiftModifier, {300, 100});
    EXPECT_TRUE(model().masses[1].selected);
    EXPECT_TRUE(model().masses[2].selected);
    // Selection is no change of the document.
    EXPECT_FALSE(window->isModified());
    EXPECT_FALSE(window->undoAvailable());
}

// A link is taken by its handle, halfway between its masses, here at (150, 100), just where mass 2
// lies. The mass has to win, as dragging the handle would copy the link. Mass 2 is not selected
// beforehand, so one press both picks and moves it.
TEST_F(SelectMoveTest, MassOnALinkMidpointIsPickedAndTheLinkIsNot) {
    settings().snapToGrid = 0;
    addMass(100, 100);
    addMass(200, 100);
    addMass(150, 100); // on the middle of link 0-1
    addLink(0, 1);
    drag({150, 100}, {150, 140});
    EXPECT_TRUE(model().masses[2].selected);
    EXPECT_FALSE(model().links[0].selected);
    EXPECT_EQ(At(model().masses[2]), QPoint(150, 140)) << "the press started a move";
    EXPECT_EQ(model().links.count(), 1) << "and no link copy";
}

// Where masses overlap, a click selects one and not both: the one inserted first, which has the
// lower index.
TEST_F(SelectMoveTest, OlderElementsWinAtTheSamePlace) {
    addMass(100, 100);
    addMass(102, 101);
    click({101, 100});
    EXPECT_TRUE(model().masses[0].selected);
    EXPECT_FALSE(model().masses[1].selected);
}

// Shift can reach the window in two ways, as a modifier on the mouse events or as a key press of
// its own before the drag. Each has its case, and keepsOld tells whether a mass selected earlier
// must stay so.
struct Band {
    const char* name;
    Qt::KeyboardModifiers keys;
    bool shiftKey; // Shift pressed on the window before the drag
    bool keepsOld;
};

class RubberBandTest : public EditingTest, public ::testing::WithParamInterface<Band> {};

// The band runs from (20, 20) to (180, 80). Masses 0 and 1 lie inside, as does the link's handle
// at the mean of their positions; the text starts on the upper edge. Mass 2 at (300, 250) lies
// outside, so its flag shows whether the old selection was kept.
TEST_P(RubberBandTest, SelectsWhatItTouches) {
    addMass(50, 50);
    addMass(150, 60);
    addMass(300, 250, true);
    addLink(0, 1); // handle at (100, 55)
    addText(120, 20, "t");
    if (GetParam().shiftKey) QTest::keyPress(window, Qt::Key_Shift);
    press({20, 20}, GetParam().keys);
    moveTo({100, 40}, GetParam().keys);
    moveTo({180, 80}, GetParam().keys);
    // The band is drawn over the model while it is dragged.
    const QImage during = canvas()->grab().toImage();
    release({180, 80}, GetParam().keys);
    const QImage after = canvas()->grab().toImage();
    EXPECT_NE(during, after);
    if (GetParam().shiftKey) QTest::keyRelease(window, Qt::Key_Shift);

    EXPECT_TRUE(model().masses[0].selected);
    EXPECT_TRUE(model().masses[1].selected);
    EXPECT_TRUE(model().links[0].selected);
    EXPECT_TRUE(model().texts[0].selected);
    EXPECT_EQ(model().masses[2].selected, GetParam().keepsOld);
    EXPECT_FALSE(window->isModified());
}

INSTANTIATE_TEST_SUITE_P(Cases, RubberBandTest,
                         ::testing::Values(Band{"Plain", {}, false, false},
                                           Band{"ShiftHeld", Qt::ShiftModifier, false, true},
                                           Band{"ShiftKeyFlag", {}, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectMoveTest, EmptyClickClearsTheSelection) {
    addMass(50, 50, true);
    addMass(150, 60);
    addLink(0, 1, true);
    click({400, 300});
    EXPECT_FALSE(model().masses[0].selected);
    EXPECT_FALSE(model().links[0].selected);
}

// Each mouse move that shifts the selection is undone by itself: undo goes back to (110, 100), not
// to the press at (100, 100). There is one level only, so after one undo just redo is left, and
// the other way round.
TEST_F(SelectMoveTest, UndoAfterAMoveRestoresThePlaceBeforeItsLastStep) {
    settings().snapToGrid = 0;
    addMass(100, 100, true);
    press({100, 100});
    moveTo({110, 100});
    moveTo({120, 105});
    release({120, 105});
    ASSERT_EQ(At(model().masses[0]), QPoint(120, 105));
    EXPECT_TRUE(enabled(cmd::kUndo));
    EXPECT_FALSE(enabled(cmd::kRedo));
    window->handleCommand(cmd::kUndo);
    EXPECT_EQ(At(model().masses[0]), QPoint(110, 100));
    EXPECT_FALSE(enabled(cmd::kUndo));
    EXPECT_TRUE(enabled(cmd::kRedo));
    window->handleCommand(cmd::kRedo);
    EXPECT_EQ(At(model().masses[0]), QPoint(120, 105));
    EXPECT_TRUE(enabled(cmd::kUndo));
    EXPECT_FALSE(enabled(cmd::kRedo));
}

TEST_F(SelectMoveTest, ScrollKeys) {
    QScrollBar* v = window->verticalScrollBar();
    QScrollBar* h = window->horizontalScrollBar();
    QTest::keyClick(window, Qt::Key_PageDown);
    EXPECT_EQ(v->value(), v->pageStep());
    QTest::keyClick(window, Qt::Key_Down);
    EXPECT_EQ(v->value(), v->pageStep() + 1);
    QTest::keyClick(window, Qt::Key_Up);
    // Down and Up cancel out, so Page Up lands exactly on 0.
    QTest::keyClick(window, Qt::Key_PageUp);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(window, Qt::Key_End);
    EXPECT_EQ(v->value(), EditorWindow::kScrollRange);
    QTest::keyClick(window, Qt::Key_Home);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Left);
    // Two steps right and one left make 1; the earlier keys moved only the vertical bar.
    EXPECT_EQ(h->value(), 1);
}

} // namespace
} // namespace kymata
