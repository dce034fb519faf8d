// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/geometry.h"

#include <cmath>
#include <utility>

namespace kymata {

// Places elements on the canvas and finds what a point or rectangle touches. MoveElement() snaps
// through SnapCoordinate() before it clamps, and the box functions supply the rectangles that
// HitTest() compares with a query.
int SnapCoordinate(int v) {
    return v / kGridSize * kGridSize + kGridSize / 2;
}

void MoveElement(std::int16_t& x, std::int16_t& y, int dx, int dy, int maxX, int maxY, bool snap) {
    int nx = x + dx;
    int ny = y + dy;
    if (snap) {
        nx = SnapCoordinate(nx);
        ny = SnapCoordinate(ny);
    }
    // Clamping comes last, so the border wins over the grid: with maxX 100, 110 snaps to 108 and
    // ends at 100.
    if (nx < 0) nx = 0;
    if (nx > maxX) nx = maxX;
    if (ny < 0) ny = 0;
    if (ny > maxY) ny = maxY;
    x = static_cast<std::int16_t>(nx);
    y = static_cast<std::int16_t>(ny);
}

int MassRadius(const Mass& mass) {
    // An infinite mass would give an infinite box; keep it within the canvas's
    // coordinate range so the integer arithmetic of the hit boxes stays defined.
    const double r = std::nearbyint(8.0 * DisplayScale(mass));
    return r < 32767.0 ? static_cast<int>(r) : 32767;
}

Rect HitBox(const Mass& mass) {
    int r = MassRadius(mass);
    return {mass.x - r, mass.y - r, mass.x + r, mass.y + r};
}

Rect HitBox(const TextElement& text) {
    return {text.x, text.y, text.x + text.width + 5, text.y + text.height + 5};
}

Rect LinkHandleBox(const Link& link, const ElementCollection<Mass>& masses) {
    const Mass& a = masses[link.massA];
    const Mass& b = masses[link.massB];
    // The division truncates toward a, so the order of the masses can shift the handle by a pixel:
    // 10 and 15 give 12, 15 and 10 give 13.
    int mx = a.x + (b.x - a.x) / 2;
    int my = a.y + (b.y - a.y) / 2;
    return {mx - 3, my - 3, mx + 3, my + 3};
}

bool HitTest(Rect q, const Rect& box) {
    if (q.left > q.right) std::swap(q.left, q.right);
    if (q.top > q.bottom) std::swap(q.top, q.bottom);
    // A single point needs this width, because the strict comparison at the end rejects empty
    // overlaps. Boxes that merely share an edge do not meet.
    if (q.left == q.right) q.right += 1;
    if (q.top == q.bottom) q.bottom += 1;
    int left = std::max(q.left, box.left);
    int right = std::min(q.right, box.right);
    int top = std::max(q.top, box.top);
    int bottom = std::min(q.bottom, box.bottom);
    return left < right && top < bottom;
}

} // namespace kymata
