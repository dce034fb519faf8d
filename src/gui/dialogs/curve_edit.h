// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The graph editor's rules for a characteristic curve, apart from any window:
// where a point sits in the plot, how a dragged point is held between its
// neighbours, mirroring and the curves "Reset" restores.
#include "core/model/curve.h"

#include <QPoint>

namespace kymata {

// Curve kinds: what the curve drives, which decides labels and the Reset curve.
enum CurveKind : int {
    kCurveDefault = 0, // the document's default curve
    kCurveBow = 1,     // a Bow link: damping over velocity difference
    kCurveGum = 2,     // a Gum link: stiffness over elongation
};

// Plot pixel of a curve point: X = 160 + round(1.4 x), Y = 75 - round(0.55 y).
QPoint CurvePointToPixel(int x, int y);
inline QPoint CurvePointToPixel(CurvePoint p) {
    return CurvePointToPixel(p.x, p.y);
}

// Curve point under a plot pixel, limited to x in -99..99 and y in -100..100.
CurvePoint PixelToCurvePoint(QPoint pixel);

// The curve "Reset" gives for a kind; kinds other than Gum get the default curve.
Curve ResetCurve(int kind);

// While mirror is set: x4 = 0, and points 3, 2, 1 become the reflection of
// points 5, 6, 7 wherever those lie right of the axis. No effect otherwise.
void ApplyMirror(Curve& curve);

// Moves point k (1..7) to the point under pixel, keeping its x at least 1 above
// the left and 1 below the right neighbour, then applies mirroring.
void DragCurvePoint(Curve& curve, int k, QPoint pixel);

// The last point (1..7) whose 6 x 6 pick square contains pixel, or 0.
int PickCurvePoint(const Curve& curve, QPoint pixel);

} // namespace kymata
