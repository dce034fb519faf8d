// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/view3d/sphere_wireframe.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

// Checks the sphere outline that build() projects to screen points from a matrix, centre, radius,
// subdivision and screen centre. A table covers how the subdivision sets the counts, and a second
// test covers where the points land.
struct SphereCase {
    double subdivision;
    int meridians;
    int points;
    int parallels;
};

// Googletest finds this by argument lookup, so a failing case is named by its subdivision.
void PrintTo(const SphereCase& c, std::ostream* os) {
    *os << "n=" << c.subdivision;
}

class SphereCounts : public ::testing::TestWithParam<SphereCase> {};

TEST_P(SphereCounts, MeridiansPointsAndParallels) {
    const auto c = GetParam();
    SphereWireframe s;
    s.build(InitialViewMatrix(), 0, 0, 0, 8, c.subdivision, 100, 100);
    EXPECT_EQ(s.meridianCount(), c.meridians);
    EXPECT_EQ(s.pointsPerMeridian(), c.points);
    EXPECT_EQ(s.parallelsPerGap(), c.parallels);
}

// With n the rounded subdivision, the counts are 2n+1, n+1 and n-1: 3 gives 7, 4 and 2. When n is
// 0 all three are 0.
INSTANTIATE_TEST_SUITE_P(Subdivisions, SphereCounts,
                         ::testing::Values(SphereCase{3, 7, 4, 2}, SphereCase{2.8, 7, 4, 2},
                                           SphereCase{2.5, 5, 3, 1}, // ties to even
                                           SphereCase{16, 33, 17, 15}, SphereCase{0.2, 0, 0, 0}));

TEST(SphereWireframe, LastMeridianClosesOnTheFirstAndPolesSitOnTheSecondAxis) {
    SphereWireframe s;
    const Mat3 m = IdentityMatrix();
    s.build(m, 10, 20, 0, 8, 3, 100, 100);
    const int last = s.meridianCount() - 1;
    for (int k = 0; k < s.pointsPerMeridian(); ++k) {
        EXPECT_EQ(s.meridian(0)[k], s.meridian(last)[k]) << k;
    }
    // Identity matrix: the second view axis is screen-up, so the poles are
    // 8 px below and above the centre's projection.
    const ScreenPoint c = ProjectPoint(m, 10, 20, 0, 100, 100);
    // Subdivision 3 gives four points per meridian, so indices 0 and 3 are its ends.
    for (int j = 0; j < s.meridianCount(); ++j) {
        EXPECT_EQ(s.meridian(j)[0], (ScreenPoint{c.x, static_cast<std::int16_t>(c.y + 8)}));
        EXPECT_EQ(s.meridian(j)[3], (ScreenPoint{c.x, static_cast<std::int16_t>(c.y - 8)}));
    }
}

} // namespace
} // namespace kymata
