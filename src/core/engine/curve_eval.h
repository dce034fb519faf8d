// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Evaluation of a link's characteristic curve: Bow reads it as a friction
// coefficient over relative velocity, Gum as a stiffness over elongation.
#include "core/model/curve.h"

#include <array>
#include <bit>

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
    bool sorted = false; // x[1..7] never falls (the graph editor keeps it so)
};

// Bow scaling: x in m/s (stored x / 100 * 1000), y stored y / 100 * 5.0e-7,
// virtual points (-1000, 0) and (1000, 0).
CurveTable ScaleBowCurve(const Curve& curve);
// Gum scaling: x in metres (stored x / 100), y in N/m (stored y / 100 * 5.0),
// virtual points (-1, y1) and (1, y7).
CurveTable ScaleGumCurve(const Curve& curve);

namespace detail {
// Where the scan "k <- start; while x[k] < arg and k <= 7: k <- k + 1" stops,
// found without branching on the data: bit k of the mask is set when
// x[k] >= arg, bit 8 always (the scan ends there at the latest). Both scans
// start at or pass an index whose x lies below arg (the virtual point 0, or
// point 1 reached from it), so the lowest set bit is where the scan stops.
inline int ScanEnd(const CurveTable& t, double arg) {
    if (t.sorted) {
        // Rising points: the scan stops after the points below arg, so count
        // them, two at a time (x[8] is never below arg here).
        typedef double V2 __attribute__((vector_size(16)));
        typedef long long V2i __attribute__((vector_size(16)));
        const V2 a = {arg, arg};
        V2 x1, x3, x5, x7;
        __builtin_memcpy(&x1, &t.x[1], sizeof x1);
        __builtin_memcpy(&x3, &t.x[3], sizeof x3);
        __builtin_memcpy(&x5, &t.x[5], sizeof x5);
        __builtin_memcpy(&x7, &t.x[7], sizeof x7);
        const V2i below = (x1 < a) + (x3 < a) + (x5 < a) + (x7 < a); // -1 per point
        return 1 - static_cast<int>(below[0] + below[1]);
    }
    unsigned mask = 1u << 8;
    for (int k = 1; k <= 7; ++k)
        mask |= static_cast<unsigned>(t.x[k] >= arg) << k;
    return std::countr_zero(mask);
}
} // namespace detail

// The Bow function over a table from ScaleBowCurve: 0 outside (-1000, 1000) m/s
// and for not-a-number. Inline: the engine's step calls it per Bow link.
inline double EvalBow(const CurveTable& t, double v) {
    if (!(v > -1000.0 && v < 1000.0)) return 0.0;
    const int k = detail::ScanEnd(t, v);
    return t.y[k - 1] + t.slope[k] * (v - t.x[k - 1]);
}

// The Gum function over a table from ScaleGumCurve: y1 at or below -1 m (and for
// not-a-number), y7 at or above 1 m.
inline double EvalGum(const CurveTable& t, double d) {
    if (!(d > -1.0)) return t.y[1];
    if (d >= 1.0) return t.y[7];
    const int k = detail::ScanEnd(t, d);
    return t.y[k - 1] + t.slope[k] * (d - t.x[k - 1]);
}

// Bow(curve, v): the coefficient for relative velocity v (m/s) that multiplies a
// sample's relative motion to give a force.
double Bow(const Curve& curve, double v);
// Gum(curve, d): the stiffness in N/m at elongation d (m).
double Gum(const Curve& curve, double d);

} // namespace kymata
