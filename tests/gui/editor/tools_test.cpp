// SPDX-License-Identifier: GPL-3.0-or-later
// Placing elements, drawing and copying links, the marker tools.
#include "tests/gui/editor/editing_fixture.h"

namespace kymata {
namespace {

using namespace testing;

using PlaceTest = EditingTest;

// Plays mouse gestures on the canvas and checks what they leave behind: the model, the selection,
// the undo state, the modified and render flags and the number of beeps. Masses and links are put
// into the model first, then a tool is chosen and a click or a press, moves and a release follow.
// Links refer to masses by index, so the order of the addMass calls fixes the expected massA and
// massB. The parameterized tests run one gesture over a table of cases.
TEST_F(PlaceTest, MassesLandExactlyAtTheClickAlsoWithTheGrid) {
    // With the grid off, an exact landing would prove nothing.
    ASSERT_EQ(settings().snapToGrid, 1);
    const int old = addMass(300, 300, true);
    // Cleared after the setup, so that a set flag at the end comes from the placing.
    window->document().setNeedsRender(false);
    for (int tool : {kToolMass, kToolGround}) {
        useTool(tool);
        // The tool number in y gives the two masses different spots.
        click({101, 77 + tool});
        const Mass& placed = model().masses[model().masses.count() - 1];
        EXPECT_EQ(placed.x, 101);
        EXPECT_EQ(placed.y, 77 + tool);
        EXPECT_EQ(placed.fixed, tool == kToolGround);
        EXPECT_TRUE(placed.selected);
        // The new mass is the whole selection; the tool stays.
        EXPECT_FALSE(model().masses[old].selected);
        EXPECT_EQ(window->selectedTool(), tool);
    }
    EXPECT_EQ(model().masses.count(), 3);
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(window->needsRender());
    EXPECT_TRUE(window->undoAvailable());
    // One undo takes back one placement: three masses become two, and the first click's mass
    // stays.
    window->handleCommand(cmd::kUndo);
    EXPECT_EQ(model().masses.count(), 2);
}

TEST_F(PlaceTest, TextGoesBackToTheSelectionToolAndDoesNotNeedARender) {
    addMass(300, 300, true);
    // Starts from false, so the check at the end shows that a text leaves the flag alone.
    window->document().setNeedsRender(false);
    useTool(kToolText);
    click({40, 60});
    ASSERT_EQ(model().texts.count(), 1);
    EXPECT_EQ(model().texts[0].x, 40);
    EXPECT_EQ(model().texts[0].y, 60);
    EXPECT_EQ(model().texts[0].textString(), "Text");
    EXPECT_TRUE(model().texts[0].selected);
    EXPECT_FALSE(model().masses[0].selected);
    EXPECT_EQ(window->selectedTool(), kToolSelect);
    EXPECT_TRUE(window->isModified());
    EXPECT_FALSE(window->needsRender());
}

TEST_F(PlaceTest, ClicksFollowTheScrollPosition) {
    useTool(kToolMass);
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    click({50, 50});
    ASSERT_EQ(model().masses.count(), 1);
    // One step right and two down turn the click at (50, 50) into (60, 70): each key press scrolls
    // by 10. The unequal step counts would show up swapped axes.
    EXPECT_EQ(model().masses[0].x, 60);
    EXPECT_EQ(model().masses[0].y, 70);
}

TEST_F(PlaceTest, LinkToolJoinsTwoMassesWithTheDefaultCurve) {
    addMass(100, 100);
    addMass(200, 160, true);
    // A changed point makes this curve differ from the one the settings started with, so the
    // comparison below shows that the link takes the current default. The stiffness comes from the
    // template instead.
    settings().defaultCurve.points[3].y = 1234;
    useTool(kToolLink);
    // Press and release both miss slightly, by (1, -1) at mass 0 and by (3, -2) at mass 1, and
    // must still catch the masses.
    press({101, 99});
    moveTo({150, 130});
    release({203, 158});
    ASSERT_EQ(model().links.count(), 1);
    const Link& link = model().links[0];
    EXPECT_EQ(link.massA, 0);
    EXPECT_EQ(link.massB, 1);
    EXPECT_EQ(link.curve, settings().defaultCurve);
    EXPECT_EQ(link.stiffness, kLinkTemplate.stiffness);
    EXPECT_TRUE(link.selected);
    EXPECT_FALSE(model().masses[1].selected);
    EXPECT_TRUE(window->undoAvailable());
    EXPECT_EQ(beeps, 0);
}

TEST_F(PlaceTest, LinkDropOnEmptyCanvasOrFromEmptyCanvasDoesNothing) {
    addMass(100, 100);
    addMass(200, 100);
    useTool(kToolLink);
    // One drag lacks a mass at its end, the other at its start. Both are dropped silently, unlike
    // the refused links below, which beep.
    drag({100, 100}, {300, 300});
    drag({300, 300}, {200, 100});
    EXPECT_TRUE(model().links.empty());
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(window->undoAvailable());
    EXPECT_FALSE(window->isModified());
}

struct RefusedLink {
    const char* name;
    int tool;
    QPoint from;
    // When a link is copied, this move settles which end the copy keeps, so it has to come before
    // the move to the target.
    QPoint via; // the first move
    QPoint to;
};

// EditingTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RefusedLinkTest : public EditingTest, public ::testing::WithParamInterface<RefusedLink> {};

// A link onto its own mass or between joined masses beeps and leaves the
// model, the undo state and the flags alone.
TEST_P(RefusedLinkTest, Beeps) {
    addMass(100, 100);
    addMass(200, 100);
    // In the copy cases the link is selected beforehand, so that picking it up need not alter the
    // selection and the whole model can be compared afterwards.
    addLink(0, 1, GetParam().tool == kToolSelect);
    window->document().setNeedsRender(false);
    // A full copy, not a reference, or the comparison would set the model against itself.
    const Model before = model();
    useTool(GetParam().tool);
    press(GetParam().from);
    moveTo(GetParam().via);
    moveTo(GetParam().to);
    release(GetParam().to);
    // Exactly one beep: the moves over the target stay silent.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(model(), before);
    EXPECT_FALSE(window->undoAvailable());
    EXPECT_FALSE(window->isModified());
    EXPECT_FALSE(window->needsRender());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLinkTest,
    ::testing::Values(
        RefusedLink{"SelfLink", kToolLink, {100, 100}, {101, 100}, {102, 101}},
        RefusedLink{"SameDirection", kToolLink, {100, 100}, {150, 100}, {200, 100}},
        RefusedLink{"OtherDirection", kToolLink, {200, 100}, {150, 100}, {100, 100}},
        // A copy leaving from massA, dropped back onto massA.
        RefusedLink{"CopyOntoItsAnchor", kToolSelect, {150, 100}, {140, 100}, {100, 100}},
        // A copy leaving from massA, dropped onto massB which it joins already.
        RefusedLink{"CopyOntoItsOtherEnd", kToolSelect, {150, 100}, {140, 100}, {200, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// selectedFirst says whether the link is selected before the press; expectedA is the index of the
// mass the copy must start at, 0 for A and 1 for B.
struct LinkCopy {
    const char* name;
    bool selectedFirst;
    QPoint firstMove;
    int expectedA;
};

class LinkCopyTest : public EditingTest, public ::testing::WithParamInterface<LinkCopy> {};

// The first move decides the end the copy leaves from: towards massB, the
// copy starts at massB; any other way, at massA.
TEST_P(LinkCopyTest, StartsAtTheEndTheMouseSetsOffTo) {
    addMass(100, 100); // A
    addMass(200, 100); // B
    addMass(150, 250); // C, the new partner
    const int clicked = addLink(0, 1, GetParam().selectedFirst);
    // Set on the clicked link so that the copy can be seen to inherit its properties.
    model().links[clicked].stiffness = 7.5;
    model().links[clicked].linkType = kLinkHammer;
    press({150, 100});
    moveTo(GetParam().firstMove);
    // This move is the same in each case and must not change the end chosen by the first one.
    moveTo({150, 200});
    release({151, 249});
    ASSERT_EQ(model().links.count(), 2);
    const Link& copy = model().links[1];
    EXPECT_EQ(copy.massA, GetParam().expectedA);
    EXPECT_EQ(copy.massB, 2);
    EXPECT_EQ(copy.stiffness, 7.5);
    EXPECT_EQ(copy.linkType, kLinkHammer);
    // The clicked link stays and is the selection.
    EXPECT_TRUE(model().links[0].selected);
    EXPECT_FALSE(copy.selected);
    EXPECT_EQ(model().links[0].massA, 0);
    EXPECT_EQ(model().links[0].massB, 1);
    EXPECT_TRUE(window->undoAvailable());
    EXPECT_EQ(beeps, 0);
}

// The press is at x = 150, halfway along the link. A first move to x = 160 or 165 heads for B, so
// the copy starts at mass 1; 140 heads for A. Straight down favours neither end and falls to A.
INSTANTIATE_TEST_SUITE_P(Cases, LinkCopyTest,
                         ::testing::Values(LinkCopy{"TowardsB", true, {160, 100}, 1},
                                           LinkCopy{"TowardsA", true, {140, 100}, 0},
                                           LinkCopy{"StraightDown", true, {150, 110}, 0},
                                           LinkCopy{"PickedByTheClick", false, {165, 100}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pairs a tool with the setting it writes; the pointer to member lets one test body read whichever
// field the case names.
struct Marker {
    int tool;
    std::int32_t SettingsBlock::*field;
};

class MarkerToolTest : public EditingTest, public ::testing::WithParamInterface<Marker> {};

TEST_P(MarkerToolTest, MarksTheClickedMassAndStaysSelected) {
    addMass(100, 100, true);
    addMass(200, 100);
    window->document().setNeedsRender(false);
    useTool(GetParam().tool);
    click({300, 300}); // no mass: nothing
    EXPECT_FALSE(window->isModified());
    EXPECT_TRUE(model().masses[0].selected);
    // The target is mass 1 because the markers start at 0: a click on mass 0 would leave the
    // setting as it was and prove nothing.
    click({201, 101});
    EXPECT_EQ(settings().*GetParam().field, 1);
    // With the other five markers still at 0 the sum is 1; a second marker moved to mass 1 would
    // make it 2.
    int marked = 0;
    for (auto field :
         {&SettingsBlock::inputLeft, &SettingsBlock::inputRight, &SettingsBlock::outputLeft,
          &SettingsBlock::outputRight, &SettingsBlock::faderLeft, &SettingsBlock::faderRight})
        marked += settings().*field;
    EXPECT_EQ(marked, 1) << "only the tool's own marker moves";
    // Marking clears the old selection without selecting the clicked mass.
    EXPECT_FALSE(model().masses[0].selected);
    EXPECT_FALSE(model().masses[1].selected);
    EXPECT_TRUE(window->isModified());
    EXPECT_TRUE(window->needsRender());
    EXPECT_EQ(window->selectedTool(), GetParam().tool);
    window->handleCommand(cmd::kUndo);
    EXPECT_EQ(settings().*GetParam().field, 0);
}

INSTANTIATE_TEST_SUITE_P(Tools, MarkerToolTest,
                         ::testing::Values(Marker{kToolOutputLeft, &SettingsBlock::outputLeft},
                                           Marker{kToolOutputRight, &SettingsBlock::outputRight},
                                           Marker{kToolInputLeft, &SettingsBlock::inputLeft},
                                           Marker{kToolInputRight, &SettingsBlock::inputRight},
                                           Marker{kToolFaderLeft, &SettingsBlock::faderLeft},
                                           Marker{kToolFaderRight, &SettingsBlock::faderRight}));

} // namespace
} // namespace kymata

namespace kymata {
namespace {

using namespace testing;

// The command is sent between two moves, while the mouse button is still down.
struct ChangeUnderGesture {
    const char* name;
    int tool;
    int command;
};

class ChangeUnderGestureTest : public EditingTest,
                               public ::testing::WithParamInterface<ChangeUnderGesture> {};

// A key command that renumbers the masses while a link is being dragged ends
// the drag: no link may be made from a mass that is gone or is another now.
TEST_P(ChangeUnderGestureTest, EndsTheDragWithoutALink) {
    addMass(100, 100, true);
    addMass(200, 100);
    addMass(300, 100);
    addLink(1, 2, GetParam().tool == kToolSelect);
    // Decides what Clear and Cut remove. With the link tool it is mass 0, where the drag began, so
    // the old masses 1 and 2 move down to 0 and 1. With the selection tool only the link being
    // copied is selected.
    model().masses[0].selected = GetParam().tool == kToolLink;
    useTool(GetParam().tool);
    // (100, 100) is mass 0; (250, 100) is the middle of the link between masses 1 and 2.
    press(GetParam().tool == kToolLink ? QPoint(100, 100) : QPoint(250, 100));
    moveTo({260, 150});
    window->handleCommand(GetParam().command);
    // Taken after the command, whose own effect is allowed; only the rest of the gesture must
    // change nothing.
    const Model after = model();
    moveTo({280, 120});
    // The release is where a mass was placed, so a drag still alive would end on a target instead
    // of empty canvas.
    release({300, 100});
    EXPECT_EQ(model(), after);
    EXPECT_EQ(beeps, 0);
    // Links that survive the command must still point at existing masses after the renumbering.
    for (const Link& link : model().links) {
        EXPECT_LT(link.massA, model().masses.count());
        EXPECT_LT(link.massB, model().masses.count());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeUnderGestureTest,
    ::testing::Values(ChangeUnderGesture{"NewLinkThenClear", kToolLink, cmd::kClear},
                      ChangeUnderGesture{"NewLinkThenCut", kToolLink, cmd::kCut},
                      ChangeUnderGesture{"LinkCopyThenClear", kToolSelect, cmd::kClear},
                      ChangeUnderGesture{"LinkCopyThenUndo", kToolSelect, cmd::kUndo}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kymata
