#pragma once
// Evaluation of a link's characteristic curve: Bow reads it as a friction
// coefficient over relative velocity, Gum as a stiffness over elongation.
#include "model/curve.h"

#include <array>

namespace kymata {

// A curve scaled into physical units and framed by its two virtual end points:
// x[0] and x[8] are the virtual points, x[1..7] the stored points in storage
// order. slope[k] is the slope of the segment from point k-1 to point k (0 where
// that segment can never be chosen because it does not rise in x). Built once per
// link by the engine so that a step only scans and interpolates.
struct CurveTable {
    static constexpr int kSize = Curve::kPoints + 2;
    std::array<double, kSize> x{};
    std::array<double, kSize> y{};
    std::array<double, kSize> slope{};
};

// Bow scaling: x in m/s (stored x / 100 * 1000), y stored y / 100 * 5.0e-7,
// virtual points (-1000, 0) and (1000, 0).
CurveTable ScaleBowCurve(const Curve& curve);
// Gum scaling: x in metres (stored x / 100), y in N/m (stored y / 100 * 5.0),
// virtual points (-1, y1) and (1, y7).
CurveTable ScaleGumCurve(const Curve& curve);

// The Bow function over a table from ScaleBowCurve: 0 outside (-1000, 1000) m/s
// and for not-a-number.
double EvalBow(const CurveTable& table, double v);
// The Gum function over a table from ScaleGumCurve: y1 at or below -1 m (and for
// not-a-number), y7 at or above 1 m.
double EvalGum(const CurveTable& table, double d);

// Bow(curve, v): the coefficient for relative velocity v (m/s) that multiplies a
// sample's relative motion to give a force.
double Bow(const Curve& curve, double v);
// Gum(curve, d): the stiffness in N/m at elongation d (m).
double Gum(const Curve& curve, double d);

} // namespace kymata
