// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/document.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

// Three free masses in a row and a fixed one, masses 0-1 joined.
Document Sample() {
    // Masses 0 to 2 stand at x 100, 148 and 196 on y 100, and mass 3 is the fixed one at (100,
    // 200). Most tests below rely on these indices and positions.
    Document doc;
    for (int i = 0; i < 3; ++i)
        doc.model().masses.insert(NewMass(100 + 48 * i, 100, false));
    doc.model().masses.insert(NewMass(100, 200, true));
    doc.model().links.insert(NewLink(0, 1, DefaultCurve()));
    // A new Document starts out needing a render, so the flag is lowered here. Otherwise a test
    // could not tell whether a command raised it.
    doc.setNeedsRender(false);
    return doc;
}

// Adds up the selected flags of the three collections, which gives a count as long as each flag is
// 0 or 1. A selected link counts once, whatever the state of its two masses.
int SelectedCount(const Document& doc) {
    int n = 0;
    for (const Mass& m : doc.model().masses)
        n += m.selected;
    for (const Link& l : doc.model().links)
        n += l.selected;
    for (const TextElement& t : doc.model().texts)
        n += t.selected;
    return n;
}

TEST(DocumentEdits, NewElementsAreTheOnlySelectionAndCanBeUndone) {
    Document doc = Sample();
    doc.model().masses[0].selected = 1;
    // The copy is taken with mass 0 selected, so comparing the whole model after the undo also
    // shows that the old selection comes back, not just that the new mass is gone.
    const Model before = doc.model();

    const int mass = doc.addMass(7, 9, true);
    // Sample() holds masses 0 to 3, so an appended mass gets index 4. The index is asserted
    // because the next lines read through it.
    ASSERT_EQ(mass, 4);
    EXPECT_EQ(doc.model().masses[mass].x, 7); // exactly at the click, not snapped
    EXPECT_TRUE(doc.model().masses[mass].fixed);
    EXPECT_EQ(SelectedCount(doc), 1);
    EXPECT_TRUE(doc.modified());
    EXPECT_TRUE(doc.needsRender());
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.model(), before);

    // The undo above raises the render flag again, so it has to be lowered before addText for the
    // last check to say anything about texts.
    doc.setNeedsRender(false);
    const int text = doc.addText(30, 40);
    ASSERT_EQ(text, 0);
    EXPECT_EQ(doc.model().texts[text].selected, 1);
    EXPECT_FALSE(doc.needsRender()); // a text does not sound
}

TEST(DocumentEdits, AFullCollectionTakesNoMassButStillClearsTheSelection) {
    Document doc;
    Mass selected = NewMass(0, 0, false);
    selected.selected = 1;
    // The insert itself is the loop condition: it runs until the collection refuses another mass.
    // Every mass put in is selected, so the count of 0 below means each of them was deselected.
    while (doc.model().masses.insert(selected)) {
    }
    EXPECT_EQ(doc.addMass(5, 5, false), -1);
    EXPECT_EQ(SelectedCount(doc), 0);
    // The snapshot and the modified flag come even though addMass returned -1, so neither is a
    // sign that a mass was added.
    EXPECT_TRUE(doc.undoAvailable());
    EXPECT_TRUE(doc.modified());
}

TEST(DocumentEdits, LinksAreRefusedBetweenOneMassOrJoinedMasses) {
    // The pairs are, in order: a mass with itself, the existing link 0-1 in both directions, an
    // index past the last mass (3), and a free pair.
    struct Case {
        int a, b;
        LinkResult result;
    } cases[] = {
        {1, 1, LinkResult::kRefused}, {0, 1, LinkResult::kRefused}, {1, 0, LinkResult::kRefused},
        {1, 9, LinkResult::kRefused}, {1, 2, LinkResult::kAdded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "-" << c.b);
        // Each case gets its own document, as a link added or a flag raised by one case would
        // spoil the checks of the next.
        Document doc = Sample();
        // Changing one point of the default curve ties the comparison below to this document's
        // settings: a new link has to take its curve from there.
        doc.settings().defaultCurve.points[2].y = 1234;
        EXPECT_EQ(doc.addLink(c.a, c.b), c.result);
        const bool added = c.result == LinkResult::kAdded;
        // A refusal changes nothing and takes no snapshot.
        EXPECT_EQ(doc.undoAvailable(), added);
        EXPECT_EQ(doc.modified(), added);
        // This has to be an ASSERT, since links[1] is read below and exists only if the count is
        // 2.
        ASSERT_EQ(doc.model().links.count(), added ? 2 : 1);
        if (added) {
            const Link& link = doc.model().links[1];
            EXPECT_EQ(link.massA, c.a);
            EXPECT_EQ(link.massB, c.b);
            EXPECT_EQ(link.curve, doc.settings().defaultCurve);
            EXPECT_EQ(link.selected, 1);
        }
    }
}

TEST(DocumentEdits, ACopiedLinkKeepsItsParametersAndTheOriginalStaysSelected) {
    Document doc = Sample();
    doc.model().links[0].stiffness = 42;
    doc.model().links[0].linkType = 2;
    // Mass 2 is selected and link 0 is not. The count of 1 at the end therefore shows both that
    // copyLink dropped the old selection and that it selected the link copied from.
    doc.model().masses[2].selected = 1;
    // The first argument is the index of the link to copy, the other two are the masses the copy
    // joins.
    ASSERT_EQ(doc.copyLink(0, 1, 2), LinkResult::kAdded);
    ASSERT_EQ(doc.model().links.count(), 2);
    const Link& copy = doc.model().links[1];
    EXPECT_EQ(copy.massA, 1);
    EXPECT_EQ(copy.massB, 2);
    EXPECT_EQ(copy.stiffness, 42);
    EXPECT_EQ(copy.linkType, 2);
    EXPECT_EQ(copy.selected, 0);
    EXPECT_EQ(doc.model().links[0].selected, 1);
    EXPECT_EQ(SelectedCount(doc), 1);
    // The copy made above joins 1-2, and joined masses are refused in either order, so 2-1 fails
    // too.
    EXPECT_EQ(doc.copyLink(0, 2, 1), LinkResult::kRefused); // joined now
}

TEST(DocumentEdits, MarkersGoOnTheClickedMass) {
    Document doc = Sample();
    doc.model().masses[0].selected = 1;
    // The marker is named by a pointer to a SettingsBlock member, so one method can serve several
    // marker fields.
    doc.setMarker(&SettingsBlock::faderRight, 2);
    EXPECT_EQ(doc.settings().faderRight, 2);
    EXPECT_EQ(SelectedCount(doc), 0);
    EXPECT_TRUE(doc.needsRender());
    // Undo has to bring back the settings as well as the model, because the marker is stored in
    // the settings.
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.settings().faderRight, 0);
}

TEST(DocumentEdits, MovingTheSelectionSnapsClampsAndLeavesTheSound) {
    Document doc = Sample();
    doc.model().masses[0].selected = 1;
    doc.model().masses[3].selected = 1; // fixed masses move too
    doc.model().texts.insert(NewTextElement(10, 10));
    doc.model().texts[0].selected = 1;

    doc.settings().snapToGrid = 0;
    // Without the grid the offset is applied as it is: mass 0 goes from (100, 100) to (70, 105).
    // The text would land at x 10 - 30 = -20 and is held at 0, while the masses still move the
    // full distance.
    doc.moveSelection(-30, 5, 1000, 1000);
    EXPECT_EQ(doc.model().masses[0].x, 70);
    EXPECT_EQ(doc.model().masses[0].y, 105);
    EXPECT_EQ(doc.model().masses[3].x, 70);
    EXPECT_EQ(doc.model().texts[0].x, 0); // stopped at the edge
    EXPECT_EQ(doc.model().masses[1].x, 148);
    // Positions do not enter the sound, so a move marks the document modified without asking for a
    // render.
    EXPECT_FALSE(doc.needsRender());
    EXPECT_TRUE(doc.modified());

    doc.settings().snapToGrid = 1;
    // Mass 0 starts from (70, 105). Its x snaps to 60 although dx is 0, so snapping works on the
    // resulting position and not on the offset. Its y would be 135, past the limit of 120, and the
    // limit has the last word over the grid.
    doc.moveSelection(0, 30, 1000, 120);
    EXPECT_EQ(doc.model().masses[0].x, 60);  // the centre of its cell
    EXPECT_EQ(doc.model().masses[0].y, 120); // clamped to maxY
}

TEST(DocumentEdits, AMassDialogsFieldsGoToTheOtherSelectedFreeMasses) {
    Document doc = Sample();
    for (Mass& m : doc.model().masses)
        m.selected = 1;
    // Mass 1 is left out by its selection and mass 3, still selected, by being fixed. Mass 2 is
    // thus the one other mass that should receive the field.
    doc.model().masses[1].selected = 0;
    Mass edited = doc.model().masses[0];
    edited.z0 = 7;
    edited.m = 99; // changed in the dialog but not reported
    doc.takeUndoSnapshot();
    // The mask names z0 alone. Mass 0 is replaced by the whole edited copy, so it takes m 99 as
    // well, while mass 2 gets z0 7 and keeps the m of 30 it was created with.
    doc.applyMassEdit(0, edited, kMassFieldZ0);
    EXPECT_EQ(doc.model().masses[0].z0, 7);
    EXPECT_EQ(doc.model().masses[0].m, 99); // the edited mass takes it all
    EXPECT_EQ(doc.model().masses[2].z0, 7);
    EXPECT_EQ(doc.model().masses[2].m, 30);
    EXPECT_EQ(doc.model().masses[1].z0, 0); // not selected
    EXPECT_EQ(doc.model().masses[3].z0, 0); // fixed
    EXPECT_TRUE(doc.needsRender());
}

TEST(DocumentEdits, ALinkDialogsFieldsGoToTheOtherSelectedLinks) {
    Document doc = Sample();
    doc.model().links.insert(NewLink(1, 2, DefaultCurve()));
    doc.model().links.insert(NewLink(2, 3, DefaultCurve()));
    // Links 1 and 2 differ in their selection, so link 2 shows that an unselected link is passed
    // over.
    doc.model().links[1].selected = 1;
    Link edited = doc.model().links[0];
    edited.linkType = 3;
    edited.reverse = 1;
    edited.curve.points[0].y = 5;
    edited.stiffness = 9; // not reported
    // Type and curve are combined into one mask. The changed reverse and stiffness are not in it,
    // so link 1 keeps its own values, while link 0 takes the whole copy. Link 0 is not selected:
    // the index alone makes it the edited one.
    doc.applyLinkEdit(0, edited, kLinkFieldType | kLinkFieldCurve);
    EXPECT_EQ(doc.model().links[1].linkType, 3);
    EXPECT_EQ(doc.model().links[1].curve.points[0].y, 5);
    EXPECT_EQ(doc.model().links[1].reverse, 0);
    EXPECT_NE(doc.model().links[1].stiffness, 9);
    EXPECT_EQ(doc.model().links[2].linkType, 0);
    EXPECT_EQ(doc.model().links[0].stiffness, 9);
}

TEST(DocumentEdits, ATextGoesToEverySelectedText) {
    Document doc = Sample();
    for (int i = 0; i < 3; ++i)
        doc.model().texts.insert(NewTextElement(10 * i, 0));
    doc.model().texts[2].selected = 1;
    // This is a copy, so setText leaves the model alone until applyTextEdit puts the result in.
    TextElement edited = doc.model().texts[0];
    edited.setText("hello");
    // There is no field mask here. Text 0 is reached by its index and text 2 by its selection;
    // text 1 has neither and keeps its text.
    doc.applyTextEdit(0, edited);
    EXPECT_EQ(doc.model().texts[0].text, edited.text);
    EXPECT_EQ(doc.model().texts[2].text, edited.text);
    EXPECT_NE(doc.model().texts[1].text, edited.text);
    EXPECT_FALSE(doc.needsRender());
}

TEST(DocumentEdits, AFaderMovesOnlyAFreeMassThatIsNoInput) {
    // The first two cases drive the same free mass by either fader. In the third, mass 2 is also
    // the left input, and in the fourth, mass 3 is fixed; both keep z0 at 0.
    struct Case {
        int fader;
        int faderMass;
        int inputLeft;
        double expectedZ0; // of the fader mass
    } cases[] = {
        {1, 2, 0, 1000}, {2, 2, 0, 1000}, {1, 2, 2, 0}, {1, 3, 0, 0}, // fixed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faderMass);
        Document doc = Sample();
        // Both faders sit on the same mass, so the expected z0 does not depend on which fader
        // number is used.
        doc.settings().faderLeft = doc.settings().faderRight = c.faderMass;
        doc.settings().inputLeft = c.inputLeft;
        // The result is true and the flags are raised even in the cases where z0 stays at 0, so
        // true does not mean that a mass moved. Position 1.0 gives a z0 of 1000.
        EXPECT_TRUE(doc.applyFader(c.fader, 1.0));
        EXPECT_DOUBLE_EQ(doc.model().masses[c.faderMass].z0, c.expectedZ0);
        EXPECT_TRUE(doc.modified());
        EXPECT_TRUE(doc.needsRender());
        // Moving a fader takes no snapshot, so it cannot be undone by itself.
        EXPECT_FALSE(doc.undoAvailable());
    }
    Document empty;
    empty.setNeedsRender(false);
    // With no masses the marker index points at nothing: applyFader returns false and leaves the
    // modified flag alone.
    EXPECT_FALSE(empty.applyFader(1, 1.0));
    EXPECT_FALSE(empty.modified());
}

TEST(DocumentEdits, AClickPicksTheMassOverTheLinkHandleUnderIt) {
    Document doc = Sample();
    // Mass 4 sits on the handle of link 0 (its middle is at (124, 100)).
    doc.model().masses.insert(NewMass(124, 100, false));
    // Link 0 and mass 2 are selected first so that the click has something to clear. Link 0 lies
    // under the click as well, yet loses its selection because the mass takes the hit.
    doc.model().links[0].selected = 1;
    doc.model().masses[2].selected = 1;

    ElementHits picked = doc.pickAt(124, 100, false);
    EXPECT_TRUE(picked.mass);
    EXPECT_FALSE(picked.link);
    EXPECT_EQ(doc.model().masses[4].selected, 1);
    EXPECT_EQ(doc.model().links[0].selected, 0);
    EXPECT_EQ(SelectedCount(doc), 1);

    // With Shift the others stay; a click on nothing picks nothing.
    picked = doc.pickAt(148, 100, true);
    EXPECT_TRUE(picked.mass);
    EXPECT_EQ(SelectedCount(doc), 2);
    // Without Shift a click on empty space still clears the selection, here masses 4 and 1.
    picked = doc.pickAt(500, 500, false);
    EXPECT_FALSE(picked.mass || picked.link || picked.text);
    EXPECT_EQ(SelectedCount(doc), 0);
}

TEST(DocumentEdits, SelectedAtLooksWithoutChanging) {
    Document doc = Sample();
    doc.model().links[0].selected = 1;
    const Model before = doc.model();
    // The point is the middle of link 0, between x 100 and 148. Only selected elements are
    // reported, which is why the same query on mass 0 below finds nothing.
    const ElementHits atHandle = doc.selectedAt(124, 100);
    EXPECT_TRUE(atHandle.link);
    EXPECT_FALSE(atHandle.mass);
    EXPECT_FALSE(doc.selectedAt(100, 100).mass); // mass 0 is not selected
    EXPECT_EQ(doc.model(), before);
}

TEST(DocumentEdits, ARectangleSelectsWhatItMeets) {
    Document doc = Sample();
    doc.model().masses[3].selected = 1;
    // The rectangle spans x 90 to 160 and y 90 to 110. It takes in masses 0 and 1 and the link
    // handle at (124, 100), but not mass 2 at x 196 or mass 3 at y 200.
    doc.selectInRectangle(Rect{90, 90, 160, 110}, true);
    EXPECT_EQ(doc.model().masses[0].selected, 1);
    EXPECT_EQ(doc.model().masses[1].selected, 1);
    EXPECT_EQ(doc.model().links[0].selected, 1);
    EXPECT_EQ(doc.model().masses[2].selected, 0);
    EXPECT_EQ(doc.model().masses[3].selected, 1); // kept with Shift
    doc.selectInRectangle(Rect{90, 90, 160, 110}, false);
    EXPECT_EQ(doc.model().masses[3].selected, 0);
    // Selecting is not an edit, so the document stays unmodified after both calls.
    EXPECT_FALSE(doc.modified());
}

} // namespace
} // namespace kymata
