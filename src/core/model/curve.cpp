// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/curve.h"

namespace kymata {

// Builds the default curve: two peaks of 50 either side of a zero centre.
Curve DefaultCurve() {
    Curve c;
    c.points = {{{-75, 0}, {-50, 0}, {-10, 50}, {0, 0}, {10, 50}, {50, 0}, {75, 0}}};
    c.mirror = 0;
    return c;
}

} // namespace kymata
