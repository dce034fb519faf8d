// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/document.h"
#include "core/editor/generators.h"

#include <gtest/gtest.h>

#include <set>

namespace kymata {
namespace {

using Ends = std::vector<std::pair<int, int>>;

// Ends are listed in collection order and as stored, so comparing them checks the order and
// direction of the links as well as which masses are joined.
Ends EndsOf(const Model& model) {
    Ends ends;
    for (const Link& l : model.links)
        ends.emplace_back(l.massA, l.massB);
    return ends;
}

Document WithMasses(int n) {
    Document doc;
    // x rises while y falls, so the smallest x and the smallest y belong to different masses. The
    // layout tests need this to show that the two are found separately.
    for (int i = 0; i < n; ++i)
        doc.model().masses.insert(NewMass(100 + 30 * i, 200 - 7 * i, false));
    return doc;
}

TEST(Generators, GridWidthRoundsTheSquareRoot) {
    EXPECT_EQ(GridWidth(0), 0);
    EXPECT_EQ(GridWidth(1), 1);
    // The root of 2 is 1.41 and rounds to 1, that of 3 is 1.73 and rounds to 2. The switch from 2
    // to 3 lies between 6 (2.45) and 7 (2.65).
    EXPECT_EQ(GridWidth(2), 1);
    EXPECT_EQ(GridWidth(3), 2);
    EXPECT_EQ(GridWidth(6), 2);
    EXPECT_EQ(GridWidth(7), 3);
    EXPECT_EQ(GridWidth(1296), 36);
}

TEST(Generators, PlateLinksTheGrid) {
    struct Case {
        int masses;
        Ends links;
    } cases[] = {
        {6, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 5}, {4, 5}}},
        {2, {{0, 1}}},
        {1, {}},
        {0, {}},
        {5, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {2, 4}}},
    };
    for (const Case& c : cases) {
        Document doc = WithMasses(c.masses);
        // With 6 masses the grid is 2 wide, with rows 0-1, 2-3 and 4-5. Each mass is linked to its
        // right neighbour, if its row has one, and then to the mass one row down. With 5 masses,
        // mass 4 has no right neighbour; with 2 the width is 1, so 0-1 is a link downwards.
        doc.makePlate();
        EXPECT_EQ(EndsOf(doc.model()), c.links) << c.masses;
        for (const Link& l : doc.model().links) {
            EXPECT_EQ(l.selected, 1);
            EXPECT_EQ(l.curve, doc.settings().defaultCurve);
        }
    }
}

TEST(Generators, PlateNumbersByPlaceInTheWorkingSet) {
    Document doc = WithMasses(8);
    for (int i : {1, 3, 4, 6})
        doc.model().masses[i].selected = 1; // w = 2
    doc.makePlate();
    // The places 0, 1, 2, 3 stand for masses 1, 3, 4, 6. The place pairs 0-1, 0-2, 1-3 and 2-3
    // therefore become 1-3, 1-4, 3-6 and 4-6.
    EXPECT_EQ(EndsOf(doc.model()), (Ends{{1, 3}, {1, 4}, {3, 6}, {4, 6}}));
}

TEST(Generators, CubeLinksAllPairsOnce) {
    Document doc = WithMasses(4);
    doc.settings().defaultCurve.mirror = 1;
    doc.makeCube();
    EXPECT_EQ(EndsOf(doc.model()), (Ends{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(doc.model().links[0].curve.mirror, 1);
    // A second run finds each of the 6 pairs of 4 masses joined already and adds nothing.
    doc.makeCube();
    EXPECT_EQ(doc.model().links.count(), 6);
    EXPECT_TRUE(doc.undoAvailable());
}

TEST(Generators, ExistingLinksCountEitherWay) {
    Document doc = WithMasses(3);
    doc.model().links.insert(NewLink(1, 0, DefaultCurve()));
    doc.model().links.insert(NewLink(2, 2, DefaultCurve()));
    doc.makeString();
    // The string wants 0-1 and 1-2. The stored link 1-0 already covers the first, and the link of
    // mass 2 with itself does not stand in the way of the second.
    EXPECT_EQ(EndsOf(doc.model()), (Ends{{1, 0}, {2, 2}, {1, 2}}));
}

TEST(Generators, StringFollowsCollectionOrder) {
    Document doc = WithMasses(8);
    doc.model().texts.insert(NewTextElement(0, 0));
    doc.model().texts[0].selected = 1;
    for (int i : {2, 5, 7})
        doc.model().masses[i].selected = 1;
    doc.makeString();
    // Each selected mass is linked to the next selected one, skipping the unselected masses
    // between them.
    EXPECT_EQ(EndsOf(doc.model()), (Ends{{2, 5}, {5, 7}}));
    EXPECT_EQ(doc.model().masses[0].selected, 0);
    EXPECT_EQ(doc.model().texts[0].selected, 1); // a selection was there: nothing else changes
}

TEST(Generators, WithoutSelectionAllMassesBecomeTheWorkingSet) {
    Document doc = WithMasses(3);
    doc.model().links.insert(NewLink(0, 2, DefaultCurve()));
    // A selected link and text do not count as a working set: with no mass selected, all masses
    // are taken and the other selections are dropped.
    doc.model().links[0].selected = 1;
    doc.model().texts.insert(NewTextElement(0, 0));
    doc.model().texts[0].selected = 1;
    doc.makeString();
    for (const Mass& m : doc.model().masses)
        EXPECT_EQ(m.selected, 1);
    EXPECT_EQ(doc.model().links[0].selected, 0);
    EXPECT_EQ(doc.model().texts[0].selected, 0);
    // The existing link 0-2 keeps its first place, and the string's new links are appended after
    // it.
    EXPECT_EQ(EndsOf(doc.model()), (Ends{{0, 2}, {0, 1}, {1, 2}}));
}

TEST(Generators, MakeRectangleFillsRowsOfTheGridWidth) {
    Document doc = WithMasses(5); // min x 100, min y 200 - 28 = 172
    doc.makeRectangle();
    // The width for 5 masses is 2 (the root is 2.24) and the step is 48 both ways. Mass 4 is in
    // column 0 of row 2, so its y is 172 + 2 * 48 = 268.
    const std::pair<int, int> expected[] = {
        {100, 172}, {148, 172}, {100, 220}, {148, 220}, {100, 268}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(doc.model().masses[i].x, expected[i].first) << i;
        EXPECT_EQ(doc.model().masses[i].y, expected[i].second) << i;
    }
}

TEST(Generators, MakeLinePlacesOneRow) {
    Document doc = WithMasses(6);
    for (int i : {1, 2, 4})
        doc.model().masses[i].selected = 1;
    // The row starts at the smallest x of the working set, 130 from mass 1, and its smallest y,
    // 172 from mass 4, and goes on in steps of 48.
    doc.makeLine();
    const Model& m = doc.model();
    EXPECT_EQ(m.masses[1].x, 130);
    EXPECT_EQ(m.masses[2].x, 178);
    EXPECT_EQ(m.masses[4].x, 226);
    for (int i : {1, 2, 4})
        EXPECT_EQ(m.masses[i].y, 172);
    EXPECT_EQ(m.masses[0].x, 100); // outside the working set
    EXPECT_EQ(m.masses[3].y, 179);
}

TEST(Generators, EmptyDocumentGetsOnlySnapshotAndFlags) {
    // Pointers to the member functions let one body check all five commands. Each gets a fresh
    // document, so a raised flag must come from the command under test.
    for (void (Document::*command)() :
         {&Document::makeCube, &Document::makeRectangle, &Document::makeString, &Document::makeLine,
          &Document::makePlate}) {
        Document doc;
        doc.setNeedsRender(false);
        (doc.*command)();
        EXPECT_EQ(doc.model(), Model{});
        EXPECT_TRUE(doc.undoAvailable());
        EXPECT_TRUE(doc.modified());
        EXPECT_TRUE(doc.needsRender());
    }
}

TEST(Generators, RandomMassStaysWithinItsLimits) {
    Document doc = WithMasses(4);
    // The first two values lie close to the ends of the allowed range, so a large random offset
    // can carry them past it and the clamping has to act.
    doc.model().masses[0].m = 0.02;
    doc.model().masses[1].m = 999990.0;
    doc.model().masses[2] = NewMass(0, 0, true); // m 1e300
    doc.model().masses[3].m = 50.0;
    MassRandom random;
    doc.randomizeMasses(999999999, random); // limited to 999999
    for (const Mass& m : doc.model().masses) {
        EXPECT_GE(m.m, 0.01);
        EXPECT_LE(m.m, 999999.0);
    }
    // An offset of up to a million is nothing next to 1e300, so this mass always ends at the upper
    // limit.
    EXPECT_EQ(doc.model().masses[2].m, 999999.0);
}

TEST(Generators, RandomMassWithZeroOnlyLimits) {
    Document doc = WithMasses(3);
    doc.model().masses[0].m = 0.001;
    doc.model().masses[1].m = 42.5;
    doc.model().masses[2] = NewMass(0, 0, true);
    MassRandom random;
    // With a range of 0 there is no offset, but the limits still apply: 0.001 rises to 0.01, 1e300
    // falls to 999999, and 42.5 lies between them and stays.
    doc.randomizeMasses(0, random);
    EXPECT_EQ(doc.model().masses[0].m, 0.01);
    EXPECT_EQ(doc.model().masses[1].m, 42.5);
    EXPECT_EQ(doc.model().masses[2].m, 999999.0);
}

TEST(Generators, RandomMassIsRepeatableAndSpread) {
    auto run = [] {
        Document doc = WithMasses(200);
        // Each run starts with a new MassRandom, so equal results show that it begins from the
        // same state every time.
        MassRandom random;
        doc.randomizeMasses(10, random);
        std::vector<double> ms;
        for (const Mass& m : doc.model().masses)
            ms.push_back(m.m);
        return ms;
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    std::set<double> seen(first.begin(), first.end());
    // The offsets are whole numbers from -10 to 9, the upper end being left out, which makes 20
    // different values around the initial 30.
    EXPECT_EQ(seen.size(), 20u); // 30 - 10 .. 30 + 9, each value drawn
    EXPECT_EQ(*seen.begin(), 20.0);
    EXPECT_EQ(*seen.rbegin(), 39.0);
}

TEST(Generators, CancelledRandomMassStillTakesTheSnapshot) {
    Document doc = WithMasses(2);
    // An empty optional stands for the cancelled dialog. The snapshot and the modified flag come
    // before that is looked at, but the masses are neither changed nor selected.
    doc.randomizeMasses(std::nullopt);
    EXPECT_TRUE(doc.undoAvailable());
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.model().masses[0].m, 30.0);
    EXPECT_EQ(doc.model().masses[0].selected, 0);
}

TEST(Generators, CubeOnTheLargestModelStopsAtTheLinkLimit) {
    Document doc = WithMasses(kMaxMasses);
    doc.makeCube();
    EXPECT_EQ(doc.model().links.count(), kMaxLinks);
    // Pairs are made starting with mass 0, so link k joins 0 and k + 1. Mass 0 alone fills the
    // collection, and the last link, kMaxLinks - 1, ends at mass kMaxLinks.
    EXPECT_EQ(doc.model().links[kMaxLinks - 1].massA, 0);
    EXPECT_EQ(doc.model().links[kMaxLinks - 1].massB, kMaxLinks);
}

} // namespace
} // namespace kymata
