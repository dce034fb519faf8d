// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/document.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

using Ends = std::vector<std::pair<int, int>>;

// Gives the links' ends in stored order, so comparing with an Ends list checks the order of the
// links as well as their mass indices.
Ends EndsOf(const Model& model) {
    Ends ends;
    for (const Link& l : model.links)
        ends.emplace_back(l.massA, l.massB);
    return ends;
}

// Masses at (12 + 24 i, 24) with the given links.
Document WithMasses(int n, const Ends& links) {
    // Builds straight in the model rather than through editing commands, so the document still
    // counts as unmodified and has nothing to undo.
    Document doc;
    for (int i = 0; i < n; ++i)
        doc.model().masses.insert(NewMass(12 + 24 * i, 24, false));
    for (auto [a, b] : links)
        doc.model().links.insert(NewLink(a, b, DefaultCurve()));
    return doc;
}

TEST(Clipboard, CopyTakesLinksOnlyWithBothMasses) {
    // Link ends are renumbered to positions within the clipboard: masses 1 and 3 become 0 and 1,
    // so link 1-3 arrives as 0-1. Link 2-3 stays behind because it is not selected, and 0-1
    // because mass 0 is not.
    Document doc = WithMasses(4, {{0, 1}, {1, 3}, {2, 3}});
    doc.model().masses[1].selected = doc.model().masses[3].selected = 1;
    doc.model().links[0].selected = 1; // 0-1: mass 0 is not selected
    doc.model().links[1].selected = 1; // 1-3: both selected
    doc.model().texts.insert(NewTextElement(5, 5));
    doc.model().texts[0].selected = 1;
    const Model before = doc.model();
    Clipboard clipboard;
    doc.copy(clipboard);
    EXPECT_EQ(doc.model(), before);
    EXPECT_FALSE(doc.modified());
    EXPECT_FALSE(doc.undoAvailable());
    EXPECT_EQ(clipboard.model().masses.count(), 2);
    EXPECT_EQ(EndsOf(clipboard.model()), (Ends{{0, 1}}));
    EXPECT_EQ(clipboard.model().texts.count(), 1);

    // Copying again into the same clipboard replaces its contents: one mass is left from the
    // earlier two, and no link, since mass 1 at the link's other end is not selected.
    Document lone = WithMasses(2, {{0, 1}});
    lone.model().masses[0].selected = lone.model().links[0].selected = 1;
    lone.copy(clipboard);
    EXPECT_EQ(clipboard.model().masses.count(), 1);
    EXPECT_EQ(clipboard.model().links.count(), 0);
}

TEST(Clipboard, RepeatedPastesStepBy48AndCopyResets) {
    Document doc = WithMasses(2, {{0, 1}});
    doc.model().texts.insert(NewTextElement(100, 200));
    doc.selectAll();
    Clipboard clipboard;
    doc.copy(clipboard);
    for (int k = 1; k <= 3; ++k) {
        std::string error;
        ASSERT_TRUE(doc.paste(clipboard, &error)) << error;
        // The count stands at 1 after a copy and is the multiple of 48 that the next paste shifts
        // by, so paste k uses k and leaves k + 1.
        EXPECT_EQ(doc.pasteCount(), k + 1);
        const Model& m = doc.model();
        ASSERT_EQ(m.masses.count(), 2 + 2 * k);
        // Pasted masses go to the end, after the 2 originals and 2 from each earlier paste. For k
        // = 2 the first one is mass 4 at x = 12 + 96 = 108, and its link 0-1 becomes 4-5.
        const Mass& pasted = m.masses[2 * k];
        EXPECT_EQ(pasted.x, 12 + 48 * k);
        EXPECT_EQ(pasted.y, 24 + 48 * k);
        EXPECT_EQ(m.texts[k].x, 100 + 48 * k);
        EXPECT_EQ(m.texts[k].y, 200 + 48 * k);
        EXPECT_EQ(m.links[k].massA, 2 * k);
        EXPECT_EQ(m.links[k].massB, 2 * k + 1);
        // Only the pasted elements are selected.
        for (int i = 0; i < m.masses.count(); ++i)
            EXPECT_EQ(m.masses[i].selected, i >= 2 * k ? 1 : 0) << k << " " << i;
        EXPECT_EQ(m.links[k - 1].selected, 0);
        EXPECT_EQ(m.links[k].selected, 1);
    }
    // The selection is now the third paste, whose first mass lies at x = 12 + 144 = 156. Copying
    // it restarts the shift at 48, so the next paste puts mass 8 at 204.
    doc.copy(clipboard);
    EXPECT_EQ(doc.pasteCount(), 1);
    ASSERT_TRUE(doc.paste(clipboard, nullptr));
    EXPECT_EQ(doc.model().masses.count(), 10);
    EXPECT_EQ(doc.model().masses[8].x, 12 + 48 * 3 + 48);
}

TEST(Clipboard, CutThenPastePutsTheSelectionBackShifted) {
    Document doc = WithMasses(4, {{0, 1}, {1, 2}, {2, 3}});
    doc.settings().outputLeft = 3;
    doc.model().masses[1].selected = doc.model().masses[2].selected = 1;
    doc.model().links[1].selected = 1;
    Clipboard clipboard;
    doc.cut(clipboard);
    EXPECT_TRUE(doc.modified());
    // Removing masses 1 and 2 takes all three links along, though only 1-2 was selected, and the
    // left output moves from index 3 to 1 to stay on the same mass.
    EXPECT_EQ(doc.model().masses.count(), 2);
    EXPECT_EQ(doc.model().links.count(), 0);
    EXPECT_EQ(doc.settings().outputLeft, 1);
    ASSERT_TRUE(doc.paste(clipboard, nullptr));
    const Model& m = doc.model();
    ASSERT_EQ(m.masses.count(), 4);
    // The first paste after a cut is already shifted: old masses 1 and 2 go from x = 36 and 60 to
    // 84 and 108. Only the link between them returns, as 2-3; the links to the masses that stayed
    // are not restored.
    EXPECT_EQ(m.masses[2].x, 12 + 24 + 48);
    EXPECT_EQ(m.masses[3].x, 12 + 48 + 48);
    EXPECT_EQ(m.masses[3].y, 24 + 48);
    EXPECT_EQ(EndsOf(m), (Ends{{2, 3}}));
    EXPECT_EQ(m.links[0].selected, 1);
}

TEST(Clipboard, PastesIntoAnotherDocument) {
    Document source = WithMasses(3, {{0, 2}, {1, 2}});
    source.selectAll();
    Clipboard clipboard;
    source.copy(clipboard);
    Document target = WithMasses(5, {{0, 4}});
    std::string error;
    ASSERT_TRUE(target.paste(clipboard, &error)) << error;
    EXPECT_EQ(target.model().masses.count(), 8);
    // The target's 5 masses are added to every pasted end: 0-2 becomes 5-7 and 1-2 becomes 6-7.
    EXPECT_EQ(EndsOf(target.model()), (Ends{{0, 4}, {5, 7}, {6, 7}}));
    // The paste count belongs to the document, not the clipboard, so pasting into the target
    // leaves the source's at 1.
    EXPECT_EQ(source.pasteCount(), 1);
    EXPECT_EQ(target.pasteCount(), 2);
}

TEST(Clipboard, PasteThatDoesNotFitIsRefusedWhole) {
    Document source = WithMasses(10, {{0, 9}, {3, 4}});
    source.selectAll();
    Clipboard clipboard;
    source.copy(clipboard);
    Document target;
    // Leaves room for 5 masses where the clipboard holds 10.
    for (int i = 0; i < kMaxMasses - 5; ++i)
        target.model().masses.insert(NewMass(i, 0, false));
    target.toggleShowF0();
    target.undo(); // leaves a redo state a snapshot would clear
    // Cleared so that a modified flag seen after the paste could only come from the paste itself.
    target.setModified(false);
    const Model before = target.model();
    std::string error;
    EXPECT_FALSE(target.paste(clipboard, &error));
    EXPECT_NE(error.find("can take only 5 more"), std::string::npos) << error;
    EXPECT_EQ(target.model(), before);
    EXPECT_FALSE(target.modified());
    EXPECT_TRUE(target.redoAvailable());
    EXPECT_EQ(target.pasteCount(), 1);

    // Five more free places make room for exactly 10, the boundary case that must succeed. The
    // pasted link 0-9 then ends on the last permitted index, kMaxMasses - 1.
    for (int i = 0; i < 5; ++i)
        target.model().masses.removeAt(0);
    EXPECT_TRUE(target.paste(clipboard, &error));
    EXPECT_EQ(target.model().masses.count(), kMaxMasses);
    for (const Link& l : target.model().links)
        EXPECT_LT(l.massB, kMaxMasses);
}

TEST(Clipboard, PasteIntoFullLinksLeavesOutLinks) {
    Document source = WithMasses(2, {{0, 1}});
    source.selectAll();
    Clipboard clipboard;
    source.copy(clipboard);
    Document target = WithMasses(2, {});
    // Links between the same two masses may repeat, so one pair is enough to fill the table.
    for (int i = 0; i < kMaxLinks; ++i)
        target.model().links.insert(NewLink(0, 1, DefaultCurve()));
    // Unlike masses, links that find no room do not make the paste fail: both masses arrive and
    // their link is dropped.
    ASSERT_TRUE(target.paste(clipboard, nullptr));
    EXPECT_EQ(target.model().masses.count(), 4);
    EXPECT_EQ(target.model().links.count(), kMaxLinks);
}

} // namespace
} // namespace kymata
