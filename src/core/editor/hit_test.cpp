// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/hit_test.h"

namespace kymata {

// The probe spans one pixel from (x, y) to (x + 1, y + 1), so a click goes through the same
// rectangle test as a larger area given to LinkHit.
Rect ProbeAt(int x, int y) {
    return {x, y, x + 1, y + 1};
}

int FindMassAt(const Model& model, int x, int y) {
    const Rect probe = ProbeAt(x, y);
    for (int i = 0; i < model.masses.count(); ++i)
        if (HitTest(probe, HitBox(model.masses[i]))) return i;
    return -1;
}

bool LinkHit(const Model& model, const Link& link, const Rect& area) {
    const int n = model.masses.count();
    // LinkHandleBox takes the mass collection to place the handle, so an end outside 0 to n - 1
    // has to be turned away first.
    if (link.massA < 0 || link.massA >= n || link.massB < 0 || link.massB >= n) return false;
    return HitTest(area, LinkHandleBox(link, model.masses));
}

int FindLinkAt(const Model& model, int x, int y) {
    const Rect probe = ProbeAt(x, y);
    // A link with a bad end counts as a miss here, and the search goes on to the next one.
    for (int i = 0; i < model.links.count(); ++i)
        if (LinkHit(model, model.links[i], probe)) return i;
    return -1;
}

int FindTextAt(const Model& model, int x, int y) {
    const Rect probe = ProbeAt(x, y);
    for (int i = 0; i < model.texts.count(); ++i)
        if (HitTest(probe, HitBox(model.texts[i]))) return i;
    return -1;
}

bool LinkJoins(const Model& model, int a, int b) {
    // Scans the links on each call; a caller testing many pairs pays for the whole list every
    // time.
    for (const Link& link : model.links)
        if ((link.massA == a && link.massB == b) || (link.massA == b && link.massB == a))
            return true;
    return false;
}

} // namespace kymata
