// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace kymata {
namespace {

// Pins down the integer and rounding rules for placing, scaling and hit-testing masses and link
// handles, and the cap on a collection, mostly through small tables of cases; the tests share no
// state. Snapping moves a coordinate to the centre of a 24-unit cell before the clamp is applied:
// 23 gives 12, 24 gives 36, and 500 gives 492, which is then cut to the limit 400.
TEST(Geometry, SnapTruncatesTowardZeroThenClamps) {
    struct Case {
        int start;
        bool snap;
        int expected;
    } cases[] = {{0, true, 12},  {23, true, 12}, {24, true, 36},    {-5, true, 12},
                 {-30, true, 0}, {-5, false, 0}, {500, false, 400}, {500, true, 400}};
    for (const Case& c : cases) {
        Mass mass = NewMass(0, 0, false);
        Move(mass, c.start, c.start, 400, 400, c.snap);
        EXPECT_EQ(mass.x, c.expected) << c.start << (c.snap ? " snapped" : "");
        EXPECT_EQ(mass.y, c.expected) << c.start << (c.snap ? " snapped" : "");
    }
    // -30 / 24 truncates to -1, so the cell centre is -24 + 12 = -12. No clamp applies here,
    // whereas Move brought the same start up to 0.
    EXPECT_EQ(SnapCoordinate(-30), -12);
}

// The radii fit 8 times the scale, rounded: 0.7 gives 5.6 and so 6, 3.0 gives 24. The fixed mass
// stays at scale 1 although its m is 1e300.
TEST(Geometry, DisplayScaleAndHitBoxes) {
    struct Case {
        double m;
        bool fixed;
        double scale;
        int radius;
    } cases[] = {{3.0, false, 0.7, 6},
                 {30.0, false, 1.0, 8},
                 {3000.0, false, 3.0, 24},
                 {0.0, false, 0.7, 6},
                 {1.0e300, true, 1.0, 8}};
    for (const Case& c : cases) {
        Mass mass = NewMass(100, 50, c.fixed);
        mass.m = c.m;
        EXPECT_NEAR(DisplayScale(mass), c.scale, 1e-12) << c.m;
        EXPECT_EQ(HitBox(mass),
                  (Rect{100 - c.radius, 50 - c.radius, 100 + c.radius, 50 + c.radius}))
            << c.m;
    }
}

// Masses from a file can hold any double; the hit box must stay defined.
TEST(Geometry, UnphysicalMassesGetABoundedHitBox) {
    struct Case {
        double m;
        int radius;
    } cases[] = {{-5.0, 6},
                 {std::numeric_limits<double>::quiet_NaN(), 6},
                 {-std::numeric_limits<double>::infinity(), 6},
                 {std::numeric_limits<double>::infinity(), 32767}};
    for (const Case& c : cases) {
        Mass mass = NewMass(0, 0, false);
        mass.m = c.m;
        EXPECT_EQ(MassRadius(mass), c.radius) << c.m;
    }
}

TEST(Geometry, HitTestNormalisesTheQuery) {
    Rect box{10, 10, 20, 20};
    EXPECT_TRUE(HitTest({15, 15, 15, 15}, box));  // a click point
    EXPECT_TRUE(HitTest({25, 25, 5, 5}, box));    // dragged up and left
    EXPECT_FALSE(HitTest({20, 20, 20, 20}, box)); // the box's far edge is outside
    EXPECT_TRUE(HitTest({19, 19, 19, 19}, box));
    // Edges that merely touch do not count as a hit: the query ends at 10, where the box begins.
    EXPECT_FALSE(HitTest({0, 0, 10, 10}, box));
}

TEST(Geometry, LinkHandleAtTruncatedMidpoint) {
    Model model;
    model.masses.insert(NewMass(10, 10, false));
    model.masses.insert(NewMass(-5, 3, false));
    // Halving the difference is not the same as halving the sum: (10 - 5) / 2 would give 2 instead
    // of 3 and shift the box by one.
    Link link = NewLink(0, 1, DefaultCurve());
    // 10 + (-15)/2 = 3, 10 + (-7)/2 = 7
    EXPECT_EQ(LinkHandleBox(link, model.masses), (Rect{0, 4, 6, 10}));
}

TEST(ElementCollection, RefusesSilentlyAtMaxCount) {
    Model model;
    for (int i = 0; i < kMaxMasses; ++i)
        ASSERT_TRUE(model.masses.insert(NewMass(i, 0, false)));
    EXPECT_FALSE(model.masses.insert(NewMass(1, 1, false)));
    EXPECT_EQ(model.masses.count(), kMaxMasses);
    // Capacity moves in whole steps, so it passes the maximum: 1280 is too small for 1296 masses
    // and the next step is 1300. The refusal above therefore comes from the maximum count, not
    // from a lack of room.
    EXPECT_EQ(model.masses.limit(), 1300); // grown by 20 at a time
}

} // namespace
} // namespace kymata
