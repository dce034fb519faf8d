#include "engine/curve_eval.h"

#include <bit>

namespace kymata {

namespace {

// The segment slopes are those the interpolation would compute; a segment that
// does not rise in x is never chosen by the scan, so its slope stays 0.
void FillSlopes(CurveTable& t) {
    for (int k = 1; k < CurveTable::kSize; ++k) {
        double dx = t.x[k] - t.x[k - 1];
        t.slope[k] = dx > 0.0 ? (t.y[k] - t.y[k - 1]) / dx : 0.0;
    }
}

// The segment the scan "k <- first; while x[k] < arg and k <= 7: k <- k + 1"
// ends on, found without branching on the data: bit k of the mask is set when
// x[k] >= arg, and bit 8 always (the scan stops there at the latest). The scans
// start below arg (at the virtual point 0, or at point 1 with point 0 below), so
// the lowest set bit from 1 on is where the scan stops.
inline int ScanEnd(const CurveTable& t, double arg) {
    unsigned mask = 1u << 8;
    for (int k = 1; k <= 7; ++k)
        mask |= static_cast<unsigned>(t.x[k] >= arg) << k;
    return std::countr_zero(mask);
}

} // namespace

CurveTable ScaleBowCurve(const Curve& curve) {
    CurveTable t;
    t.x[0] = -1000.0;
    t.y[0] = 0.0;
    for (int k = 1; k <= Curve::kPoints; ++k) {
        const CurvePoint& p = curve.points[k - 1];
        t.x[k] = p.x / 100.0 * 1000.0;
        t.y[k] = p.y / 100.0 * 5.0e-7;
    }
    t.x[8] = 1000.0;
    t.y[8] = 0.0;
    FillSlopes(t);
    return t;
}

CurveTable ScaleGumCurve(const Curve& curve) {
    CurveTable t;
    for (int k = 1; k <= Curve::kPoints; ++k) {
        const CurvePoint& p = curve.points[k - 1];
        t.x[k] = p.x / 100.0;
        t.y[k] = p.y / 100.0 * 5.0;
    }
    t.x[0] = -1.0;
    t.y[0] = t.y[1];
    t.x[8] = 1.0;
    t.y[8] = t.y[7];
    FillSlopes(t);
    return t;
}

double EvalBow(const CurveTable& t, double v) {
    // Written so that not-a-number fails the test and gives 0.
    if (!(v > -1000.0 && v < 1000.0)) return 0.0;
    int k = 0;
    while (t.x[k] < v && k <= 7)
        ++k;
    return t.y[k - 1] + t.slope[k] * (v - t.x[k - 1]);
}

double EvalGum(const CurveTable& t, double d) {
    if (!(d > -1.0)) return t.y[1];
    if (d >= 1.0) return t.y[7];
    int k = 1;
    while (t.x[k] < d && k <= 7)
        ++k;
    return t.y[k - 1] + t.slope[k] * (d - t.x[k - 1]);
}

double Bow(const Curve& curve, double v) {
    return EvalBow(ScaleBowCurve(curve), v);
}

double Gum(const Curve& curve, double d) {
    return EvalGum(ScaleGumCurve(curve), d);
}

} // namespace kymata
