// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Canvas geometry of the elements: snapping, moving with clamping, hit boxes and
// the hit test. All in canvas pixels; callers subtract their scroll origin.
#include "core/model/model.h"

namespace kymata {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr int kGridSize = 24;

// trunc(v / 24) * 24 + 12: the centre of the grid cell (truncating toward zero).
int SnapCoordinate(int v);

// x += dx, y += dy, snap both when asked, then clamp to [0, maxX] x [0, maxY].
void MoveElement(std::int16_t& x, std::int16_t& y, int dx, int dy, int maxX, int maxY, bool snap);
inline void Move(Mass& mass, int dx, int dy, int maxX, int maxY, bool snap) {
    MoveElement(mass.x, mass.y, dx, dy, maxX, maxY, snap);
}
inline void Move(TextElement& text, int dx, int dy, int maxX, int maxY, bool snap) {
    MoveElement(text.x, text.y, dx, dy, maxX, maxY, snap);
}

// Half-size of a mass's hit box: round(8 * display scale).
int MassRadius(const Mass& mass);
Rect HitBox(const Mass& mass);
Rect HitBox(const TextElement& text);
// The handle square around the midpoint of the link's two masses. The link's
// masses must exist in masses.
Rect LinkHandleBox(const Link& link, const ElementCollection<Mass>& masses);

// Normalises query (swap reversed edges, widen an empty one to 1 pixel) and
// reports whether it meets box.
bool HitTest(Rect query, const Rect& box);

} // namespace kymata
