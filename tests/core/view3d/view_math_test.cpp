// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/view3d/view_math.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kymata {
namespace {

bool SameBits(const Mat3& a, const Mat3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ViewMath, ZeroRotationAndZeroScaleLeaveTheMatrixUntouched) {
    Mat3 m = InitialViewMatrix();
    RotateView(m, 17.3, -4.0, 0.5); // something that is not a plain 0/1 matrix
    const Mat3 before = m;
    RotateView(m, 0, 0, 0);
    EXPECT_TRUE(SameBits(m, before));
    // A zero factor means leave this axis alone; multiplying by it would flatten the view.
    ScaleView(m, 0, 0, 0);
    EXPECT_TRUE(SameBits(m, before));
}

TEST(ViewMath, MatMulMayWriteBackIntoItsInput) {
    Mat3 a{{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
    const Mat3 b{{{0, 1, 0}, {1, 0, 0}, {0, 0, 2}}};
    // First row of a times b: 1*0+2*1+3*0 = 2, then 1, then 3*2 = 6. Writing into a too early
    // would spoil later terms.
    const Mat3 expected{{{2, 1, 6}, {5, 4, 12}, {8, 7, 20}}};
    a = MatMul(a, b);
    EXPECT_EQ(a, expected);
    Mat3 c = b;
    c = MatMul(b, c); // b*b swaps back and squares the last axis
    EXPECT_EQ(c, (Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 4}}}));
}

TEST(ViewMath, InitialMatrixSwapsDepthAndDisplacement) {
    EXPECT_EQ(VecMul(InitialViewMatrix(), {1, 2, 3}), (Vec3{1, 3, 2}));
    EXPECT_EQ(VecMul(IdentityMatrix(), {1, 2, 3}), (Vec3{1, 2, 3}));
}

TEST(ViewMath, RotationsFollowTheirAxes) {
    Mat3 m = IdentityMatrix();
    RotateView(m, 90, 0, 0);
    const Vec3 r = VecMul(m, {0, 1, 0});
    // The tolerance is needed because 90 degrees has no exact value in radians.
    EXPECT_NEAR(r[0], 0, 1e-15);
    EXPECT_NEAR(r[1], 0, 1e-15);
    EXPECT_NEAR(r[2], 1, 1e-15);

    // A second rotation acts about the screen-fixed axes: first 90 about axis 1
    // (y -> z), then 90 about axis 2 (z -> -x).
    RotateView(m, 0, 90, 0);
    const Vec3 s = VecMul(m, {0, 1, 0});
    EXPECT_NEAR(s[0], -1, 1e-15);
    EXPECT_NEAR(s[1], 0, 1e-15);
    EXPECT_NEAR(s[2], 0, 1e-15);

    Mat3 g = IdentityMatrix();
    RotateView(g, 0, 0, 90);
    const Vec3 t = VecMul(g, {1, 0, 0});
    EXPECT_NEAR(t[0], 0, 1e-15);
    EXPECT_NEAR(t[1], 1, 1e-15);
}

TEST(ViewMath, ScaleMultipliesAndMirrorsPerAxis) {
    Mat3 m = IdentityMatrix();
    // Per axis over both calls: 2*1.5 = 3, untouched then 3, and -1 then untouched.
    ScaleView(m, 2, 0, -1);
    ScaleView(m, 1.5, 3, 0);
    EXPECT_EQ(VecMul(m, {1, 1, 1}), (Vec3{3, 3, -1}));
}

struct ClampCase {
    double in;
    int out;
};

TEST(ViewMath, ClampCoordSaturatesAndRoundsTiesToEven) {
    const ClampCase cases[] = {{5000.4, 5000}, {5000.6, 5000}, {1e300, 5000}, {-5000.6, -5000},
                               {-1e9, -5000},  {2.5, 2},       {3.5, 4},      {-2.5, -2},
                               {4999.5, 5000}, {0.49, 0},      {-0.51, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampCoord(c.in), c.out) << c.in;
    // NaN compares false with both limits, so it needs a defined result of its own.
    EXPECT_EQ(ClampCoord(std::numeric_limits<double>::quiet_NaN()), 0);
}

struct ProjectCase {
    Vec3 p;
    ScreenPoint expected;
};

TEST(ViewMath, ProjectionOfTheInitialViewAroundACentre) {
    // Screen y grows downward, so displacement 100 moves 150 to 50. Depth 100 shifts a quarter of
    // that right and up, giving 225,125. The last row runs past the limit on both coordinates.
    const ProjectCase cases[] = {{{0, 0, 0}, {200, 150}},
                                 {{100, 0, 0}, {300, 150}},
                                 {{0, 0, 100}, {200, 50}},
                                 {{0, 100, 0}, {225, 125}},
                                 {{1e6, 0, -1e6}, {5000, 5000}}};
    const Mat3 m = InitialViewMatrix();
    for (const auto& c : cases) {
        EXPECT_EQ(ProjectPoint(m, c.p[0], c.p[1], c.p[2], 200, 150), c.expected)
            << c.p[0] << "," << c.p[1] << "," << c.p[2];
    }
}

TEST(ViewMath, ZScaleWithAndWithoutAutoZoom) {
    ZScaleInputs in;
    in.zZoom = 250.0;
    EXPECT_DOUBLE_EQ(ZScale(in, 0.002), 0.5);

    in.autoZoom = true;
    in.maxLeft = 0.002;
    in.maxRight = 0.001;
    // Auto zoom ignores zZoom and scales the larger maximum to 100: 0.001/0.002*100 = 50.
    EXPECT_DOUBLE_EQ(ZScale(in, 0.001), 50.0);
    std::swap(in.maxLeft, in.maxRight); // the larger maximum wins either side
    EXPECT_DOUBLE_EQ(ZScale(in, 0.001), 50.0);
    in.maxLeft = 0.0;
    EXPECT_DOUBLE_EQ(ZScale(in, 0.001), 50.0);

    in.maxLeft = in.maxRight = 0.0;
    // With both maxima zero there is nothing to divide by, so the value passed in does not matter.
    EXPECT_EQ(ZScale(in, 0.37), 1.0); // flat model, and the shown zoom is 1
    EXPECT_EQ(ZScale(in, 1.0), 1.0);
}

} // namespace
} // namespace kymata
