// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/selection.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kymata {
namespace {

using Ends = std::vector<std::pair<int, int>>;

Model FiveMasses(const Ends& links) {
    Model model;
    // The x of a mass tells its original index, so a test can recognise a mass after the others
    // have been renumbered.
    for (int i = 0; i < 5; ++i)
        model.masses.insert(NewMass(12 + 24 * i, 12, false));
    for (auto [a, b] : links)
        model.links.insert(NewLink(a, b, DefaultCurve()));
    return model;
}

Ends EndsOf(const Model& model) {
    Ends ends;
    for (const Link& l : model.links)
        ends.emplace_back(l.massA, l.massB);
    return ends;
}

TEST(DeleteMarked, RenumbersLinksPastTheDeletedMass) {
    Model model = FiveMasses({{3, 4}, {2, 3}, {1, 4}, {0, 2}, {0, 1}});
    model.masses[2].selected = 1;
    // Flag 1 deletes what is selected; the null pointer means there are no markers to adjust.
    // Links 2-3 and 0-2 go with mass 2, and higher ends drop by one: 3-4 becomes 2-3 and 1-4
    // becomes 1-3.
    DeleteMarkedElements(model, 1, nullptr);
    ASSERT_EQ(model.masses.count(), 4);
    EXPECT_EQ(model.masses[2].x, 12 + 24 * 3); // the old mass 3 moved up
    EXPECT_EQ(EndsOf(model), (Ends{{2, 3}, {1, 3}, {0, 1}}));
}

TEST(DeleteMarked, SeveralMassesLinksAndTexts) {
    Model model = FiveMasses({{0, 4}, {1, 3}, {3, 4}, {2, 4}});
    model.masses[1].selected = 1;
    model.masses[3].selected = 1;
    model.links[3].selected = 1; // 2-4, its masses stay
    model.texts.insert(NewTextElement(0, 0));
    model.texts.insert(NewTextElement(1, 1));
    model.texts[0].selected = 1;
    DeleteMarkedElements(model, 1, nullptr);
    EXPECT_EQ(model.masses.count(), 3);
    // Masses 0, 2 and 4 remain as 0, 1 and 2. Links 1-3 and 3-4 lose a mass, 2-4 is deleted for
    // its own selection, and 0-4 survives as 0-2.
    EXPECT_EQ(EndsOf(model), (Ends{{0, 2}}));
    ASSERT_EQ(model.texts.count(), 1);
    EXPECT_EQ(model.texts[0].x, 1);
}

TEST(DeleteMarked, FlagZeroKeepsOnlyTheSelection) {
    Model model = FiveMasses({{1, 3}, {1, 2}, {3, 4}});
    model.masses[1].selected = model.masses[3].selected = 1;
    model.links[0].selected = model.links[1].selected = 1; // 1-2 loses a mass
    model.texts.insert(NewTextElement(0, 0));
    // Flag 0 turns the choice around and deletes what is not selected. Masses 1 and 3 become 0 and
    // 1. Being selected does not save link 1-2, because its mass 2 is gone.
    DeleteMarkedElements(model, 0, nullptr);
    EXPECT_EQ(model.masses.count(), 2);
    EXPECT_EQ(EndsOf(model), (Ends{{0, 1}}));
    EXPECT_EQ(model.texts.count(), 0);
}

TEST(DeleteMarked, MarkersFollowTheirMasses) {
    struct Case {
        // Each marker drops by the number of deleted masses at or below its index, but not under
        // 0. With 1 and 2 deleted, a marker on 4 goes to 2, one on 3 to 1, and one on 2 to 0.
        std::vector<int> deleted;
        std::array<std::int32_t, 6> before;
        std::array<std::int32_t, 6> after;
    } cases[] = {
        {{2}, {2, 0, 2, 3, 4, 1}, {1, 0, 1, 2, 3, 1}}, // on the mass: to the one before
        {{0}, {0, 1, 0, 4, 2, 3}, {0, 0, 0, 3, 1, 2}}, // mass 0 deleted: stays at 0
        {{1, 2}, {2, 3, 1, 4, 0, 0}, {0, 1, 0, 2, 0, 0}},
        {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0, 4}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Model model = FiveMasses({});
        for (int i : c.deleted)
            model.masses[i].selected = 1;
        SettingsBlock settings;
        settings.setMarkerIndices(c.before);
        DeleteMarkedElements(model, 1, &settings);
        EXPECT_EQ(settings.markerIndices(), c.after) << c.deleted.size();
    }
}

TEST(DeepCopy, ReplacesContentAndKeepsSelection) {
    Model source = FiveMasses({{0, 1}});
    source.masses[3].selected = 1;
    TextElement t = NewTextElement(3, 4);
    t.width = 40;
    t.selected = 1;
    source.texts.insert(t);
    Model destination = FiveMasses({{2, 3}, {3, 4}});
    // The destination now has six masses against five in the source, so the copy has to get rid of
    // what was there before and not just overwrite it.
    destination.masses.insert(NewMass(0, 0, true));
    DeepCopy(source, destination);
    EXPECT_EQ(destination.masses.items(), source.masses.items());
    EXPECT_EQ(destination.links.items(), source.links.items());
    ASSERT_EQ(destination.texts.count(), 1);
    EXPECT_EQ(destination.texts[0].selected, 1);
    // The width of 40 does not come along: a copied text starts again at 0, while its selection is
    // kept.
    EXPECT_EQ(destination.texts[0].width, 0);
}

TEST(DeepCopy, IntoSmallerCollectionsDropsLinksToMissingMasses) {
    Model source = FiveMasses({{0, 1}, {1, 4}, {2, 3}});
    Model destination;
    // The last parameter limits the collection to 3 masses, so masses 3 and 4 find no room. Links
    // 1-4 and 2-3 would name a missing mass and are left out.
    destination.masses.setParameters(20, 20, 3);
    DeepCopy(source, destination);
    EXPECT_EQ(destination.masses.count(), 3);
    EXPECT_EQ(EndsOf(destination), (Ends{{0, 1}}));
}

TEST(Selection, ByKindAndSummary) {
    Model model = FiveMasses({{0, 1}});
    model.texts.insert(NewTextElement(0, 0));
    // With nothing selected the count is 0 and both minimums stay at 32767, so a caller has to
    // look at the count before using them.
    EXPECT_EQ(SummariseSelectedMasses(model), (SelectedMassSummary{0, 32767, 32767}));
    SetSelectionByKind(model, true, false, true);
    EXPECT_EQ(model.links[0].selected, 0);
    EXPECT_EQ(model.texts[0].selected, 1);
    model.masses[0].selected = 0;
    model.masses[4].y = 5;
    // The smallest x and y are found separately: 36 comes from mass 1, as mass 0 is no longer
    // selected, and 5 from mass 4.
    EXPECT_EQ(SummariseSelectedMasses(model), (SelectedMassSummary{4, 36, 5}));
}

} // namespace
} // namespace kymata
