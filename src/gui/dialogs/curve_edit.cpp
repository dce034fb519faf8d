// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/curve_edit.h"

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

// Round to nearest, ties to even, as every real-to-pixel conversion here does.
int RoundEven(double v) {
    // nearbyint follows the current rounding mode, which by default takes ties to even: 2.5 gives
    // 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

QPoint CurvePointToPixel(int x, int y) {
    // Pixel rows grow downwards, hence the minus: the point (50, 20) lands at 160 + 70 = 230 and
    // 75 - 11 = 64.
    return QPoint(160 + RoundEven(1.4 * x), 75 - RoundEven(0.55 * y));
}

CurvePoint PixelToCurvePoint(QPoint pixel) {
    // Pixel 300 would give x = 100 and is held at 99, inside the plot's ends at -100 and 100.
    const int x = std::clamp(RoundEven((pixel.x() - 160) / 1.4), -99, 99);
    const int y = std::clamp(RoundEven((75 - pixel.y()) / 0.55), -100, 100);
    return CurvePoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

Curve ResetCurve(int kind) {
    if (kind != kCurveGum) return DefaultCurve();
    Curve c;
    c.points = {{{-75, 75}, {-50, 50}, {-10, 10}, {0, 0}, {10, 10}, {50, 50}, {75, 75}}};
    c.mirror = 0;
    return c;
}

void ApplyMirror(Curve& curve) {
    if (curve.mirror == 0) return;
    auto& p = curve.points; // p[0] is point 1
    p[3].x = 0;
    for (int right = 4; right < Curve::kPoints; ++right) {
        const int left = 6 - right; // pairs (5,3), (6,2), (7,1)
        // The right half is the source: point 5 at (10, 10) puts point 3 at (-10, 10). A right
        // point on or left of the axis leaves its partner alone.
        if (p[right].x > 0)
            p[left] = CurvePoint{static_cast<std::int16_t>(-p[right].x), p[right].y};
    }
}

void DragCurvePoint(Curve& curve, int k, QPoint pixel) {
    if (k < 1 || k > Curve::kPoints) return;
    auto& p = curve.points;
    CurvePoint to = PixelToCurvePoint(pixel);
    int x = to.x;
    // k counts from 1, so p[k - 2] is the left neighbour and p[k] the right. Neighbours at -10 and
    // 10 allow -9 to 9; if they leave no room, the right limit wins because it comes last.
    if (k > 1 && x < p[k - 2].x + 1) x = p[k - 2].x + 1;
    if (k < Curve::kPoints && x > p[k].x - 1) x = p[k].x - 1;
    // A curve read from a file may sit at the ends of the int16 range.
    x = std::clamp(x, -32768, 32767);
    p[k - 1] = CurvePoint{static_cast<std::int16_t>(x), to.y};
    ApplyMirror(curve);
}

int PickCurvePoint(const Curve& curve, QPoint pixel) {
    int picked = 0;
    for (int k = 1; k <= Curve::kPoints; ++k) {
        const QPoint c = CurvePointToPixel(curve.points[k - 1]);
        // The square is half open: a centre at 160 takes pixels 157 to 162. Where squares overlap
        // the later point wins, as it is also painted later.
        if (c.x() - 3 <= pixel.x() && pixel.x() < c.x() + 3 && c.y() - 3 <= pixel.y() &&
            pixel.y() < c.y() + 3)
            picked = k;
    }
    return picked;
}

} // namespace kymata
