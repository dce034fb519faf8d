// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/curve_eval.h"

#include "tests/support/reference_engine.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kymata {
namespace {

Curve MakeCurve(std::array<CurvePoint, 7> points, std::int16_t mirror = 0) {
    Curve c;
    c.points = points;
    c.mirror = mirror;
    return c;
}

struct CurveCase {
    const char* what;
    Curve curve;
    bool bow; // else Gum
    double argument;
    double expected;
};

void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << c.what;
}

class CurveValues : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveValues, MatchTheDrawnCurve) {
    const CurveCase& c = GetParam();
    const double value = c.bow ? Bow(c.curve, c.argument) : Gum(c.curve, c.argument);
    // Relative to the curve's full scale (5.0e-7 for Bow, 5 N/m for Gum).
    EXPECT_NEAR(value, c.expected, (c.bow ? 5.0e-7 : 5.0) * 1e-12) << c.what;
    // Mirror is the graph editor's state only.
    Curve mirrored = c.curve;
    mirrored.mirror = 1;
    EXPECT_EQ(c.bow ? Bow(mirrored, c.argument) : Gum(mirrored, c.argument), value);
}

const Curve kDefault = DefaultCurve();
const Curve kFirstHigh =
    MakeCurve({{{-50, 40}, {-10, 0}, {0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}});
const Curve kAllAtZero =
    MakeCurve({{{0, 20}, {0, 40}, {0, 60}, {0, 80}, {0, 100}, {0, -20}, {0, -40}}});
// Unsorted points: the segment used is the one from the last point passed.
const Curve kUnsorted =
    MakeCurve({{{50, 100}, {-50, -100}, {10, 20}, {0, 0}, {90, 60}, {-90, 0}, {20, 40}}});

INSTANTIATE_TEST_SUITE_P(
    Engine, CurveValues,
    ::testing::Values(
        CurveCase{"bow peak", kDefault, true, 100.0, 2.5e-7},
        CurveCase{"bow centre", kDefault, true, 0.0, 0.0},
        CurveCase{"bow halfway down", kDefault, true, 300.0, 1.25e-7},
        CurveCase{"bow lower end", kDefault, true, -1000.0, 0.0},
        CurveCase{"bow beyond", kDefault, true, 5000.0, 0.0},
        CurveCase{"bow near the end", kDefault, true, 999.0, 0.0},
        CurveCase{"bow negative peak", kDefault, true, -100.0, 2.5e-7},
        CurveCase{"bow not a number", kDefault, true, std::nan(""), 0.0},
        CurveCase{"gum peak", kDefault, false, 0.1, 2.5},
        CurveCase{"gum half", kDefault, false, 0.05, 1.25},
        CurveCase{"gum below", kDefault, false, -2.0, 0.0},
        CurveCase{"gum last point onwards", kDefault, false, 0.9, 0.0},
        CurveCase{"gum not a number", kFirstHigh, false, std::nan(""), 2.0},
        CurveCase{"gum far below", kFirstHigh, false, -7.0, 2.0},
        CurveCase{"gum at -1", kFirstHigh, false, -1.0, 2.0},
        CurveCase{"gum flat to first point", kFirstHigh, false, -0.75, 2.0},
        CurveCase{"gum at first point", kFirstHigh, false, -0.5, 2.0},
        CurveCase{"gum after first point", kFirstHigh, false, -0.3, 1.0},
        // (-1000, 0) to the first point (0, 20 -> 1.0e-7): at -1 m/s.
        CurveCase{"bow all at zero, below", kAllAtZero, true, -1.0, 1.0e-7 * 999.0 / 1000.0},
        // The scan runs on to (1000, 0) from the last point (0, -40 -> -2.0e-7).
        CurveCase{"bow all at zero, above", kAllAtZero, true, 1.0, -2.0e-7 * 999.0 / 1000.0},
        // d = 0.3 stops at once at the first point (0.5 m): the segment from the
        // virtual (-1, 5.0) to (0.5, 5.0).
        CurveCase{"gum unsorted, first segment", kUnsorted, false, 0.3, 5.0},
        // d = 0.55 passes 0.5, -0.5, 0.1 and 0 and stops at 0.9: the segment
        // from (0, 0) to (0.9, 3.0), whatever lies between in x.
        CurveCase{"gum unsorted, later segment", kUnsorted, false, 0.55, 3.0 * 0.55 / 0.9},
        CurveCase{"gum unsorted, at or above 1", kUnsorted, false, 1.5, 2.0}),
    [](const ::testing::TestParamInfo<CurveCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The precomputed tables give exactly the values of evaluating the stored
// points afresh, for any points in any order and any argument.
TEST(CurveTables, GiveExactlyTheValuesOfTheStoredPoints) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> bowArg(-1100.0, 1100.0), gumArg(-1.2, 1.2);
    for (int trial = 0; trial < 2000; ++trial) {
        const Curve c = testing::RandomCurve(rng, trial % 2 == 0);
        const CurveTable bow = ScaleBowCurve(c);
        const CurveTable gum = ScaleGumCurve(c);
        for (int i = 0; i < 20; ++i) {
            double v = bowArg(rng), d = gumArg(rng);
            if (i == 0) { // exactly on a stored point
                v = c.points[trial % 7].x * 10.0;
                d = c.points[trial % 7].x / 100.0;
            }
            const double b1 = EvalBow(bow, v), b2 = testing::reference::PlainBow(c, v);
            const double g1 = EvalGum(gum, d), g2 = testing::reference::PlainGum(c, d);
            ASSERT_EQ(std::memcmp(&b1, &b2, sizeof b1), 0) << "bow at " << v;
            ASSERT_EQ(std::memcmp(&g1, &g2, sizeof g1), 0) << "gum at " << d;
        }
    }
}

} // namespace
} // namespace kymata
