// SPDX-License-Identifier: GPL-3.0-or-later
// The stiffness the stability warning advises: stable at the rate, and close
// to the limit, or nothing where no stiffness of that link alone helps.
#include "core/analysis/stable_stiffness.h"

#include "tests/support/test_models.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

TEST(StableStiffness, IsStableAtTheRateAndCloseToTheLimit) {
    // One mass of 30 on a spring to ground: stable while k / m < 4 fs^2, that
    // is below 58.35 N/m at 22050 Hz. A chain of three with one stiff link too.
    const double fs = 22050;
    const double limit = 4.0 * fs * fs * 30e-9;
    struct Case {
        const char* name;
        Model model;
        double below;
    } cases[2];
    cases[0].name = "one spring";
    cases[0].model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    cases[0].model.masses.insert(MakeMass(30.0, 1.0, 0.0));
    cases[0].model.links.insert(MakeLink(0, 1, kLinkNorm, 5000.0, 0.0));
    cases[0].below = limit;
    cases[1].name = "a chain with one stiff link";
    cases[1].model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    for (int i = 0; i < 3; ++i)
        cases[1].model.masses.insert(MakeMass(30.0, 1.0, 0.0));
    cases[1].model.links.insert(MakeLink(0, 1, kLinkNorm, 1.0, 0.0));
    cases[1].model.links.insert(MakeLink(1, 2, kLinkNorm, 900.0, 0.0));
    cases[1].model.links.insert(MakeLink(2, 3, kLinkNorm, 1.0, 0.0));
    cases[1].below = limit / 2; // two masses share the stiff link
    SettingsBlock settings;
    for (const Case& c : cases) {
        const ModeAnalysis unstable = AnalyseModes(c.model, settings, fs);
        ASSERT_FALSE(unstable.stable) << c.name;
        const std::optional<double> k = StableStiffness(c.model, settings, unstable);
        ASSERT_TRUE(k) << c.name;
        Model softened = c.model;
        softened.links[unstable.stiffestLink].stiffness = *k;
        EXPECT_TRUE(AnalyseModes(softened, settings, fs).stable) << c.name << ": " << *k;
        EXPECT_LT(*k, c.below * 1.001) << c.name;
        EXPECT_GT(*k, c.below * 0.98) << c.name;
    }
}

TEST(StableStiffness, NothingWhereThatLinkAloneCannotHelp) {
    const double fs = 22050;
    SettingsBlock settings;
    // Two stiff springs on one mass: without either, the other still explodes.
    Model both;
    both.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    both.masses.insert(MakeMass(30.0, 1.0, 0.0));
    both.links.insert(MakeLink(0, 1, kLinkNorm, 5000.0, 0.0));
    both.links.insert(MakeLink(0, 1, kLinkNorm, 6000.0, 0.0));
    const ModeAnalysis unstable = AnalyseModes(both, settings, fs);
    ASSERT_FALSE(unstable.stable);
    EXPECT_FALSE(StableStiffness(both, settings, unstable));
    // A stable network needs no advice.
    Model soft = both;
    soft.links[0].stiffness = soft.links[1].stiffness = 1.0;
    EXPECT_FALSE(StableStiffness(soft, settings, AnalyseModes(soft, settings, fs)));
}

} // namespace
} // namespace kymata
