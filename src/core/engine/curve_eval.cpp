// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/curve_eval.h"

namespace kymata {

namespace {

// The segment slopes are those the interpolation would compute; a segment that
// does not rise in x is never chosen by the scan, so its slope stays 0.
void FillSlopes(CurveTable& t) {
    for (int k = 1; k < CurveTable::kSize; ++k) {
        double dx = t.x[k] - t.x[k - 1];
        t.slope[k] = dx > 0.0 ? (t.y[k] - t.y[k - 1]) / dx : 0.0;
    }
    t.sorted = true;
    for (int k = 2; k <= Curve::kPoints; ++k)
        if (t.x[k] < t.x[k - 1]) t.sorted = false;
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

double Bow(const Curve& curve, double v) {
    return EvalBow(ScaleBowCurve(curve), v);
}

double Gum(const Curve& curve, double d) {
    return EvalGum(ScaleGumCurve(curve), d);
}

} // namespace kymata
