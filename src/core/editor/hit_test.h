// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which element a click or a rectangle on the canvas meets. Positions are
// canvas pixels (the scroll origin added). Every search runs in index order
// and the first element hit wins, so older elements beat newer ones at the
// same place.
#include "core/model/geometry.h"
#include "core/model/model.h"

namespace kymata {

// The one-pixel rectangle a click at (x, y) tests against the hit boxes.
Rect ProbeAt(int x, int y);

// The first mass, link or text element whose hit box meets the probe at
// (x, y); -1 when none. A link is hit only at its handle near the middle.
int FindMassAt(const Model& model, int x, int y);
int FindLinkAt(const Model& model, int x, int y);
int FindTextAt(const Model& model, int x, int y);

// Whether link's handle square meets area; false for a link that names a
// mass the model does not have.
bool LinkHit(const Model& model, const Link& link, const Rect& area);

// True when a link joins masses a and b in either direction.
bool LinkJoins(const Model& model, int a, int b);

} // namespace kymata
