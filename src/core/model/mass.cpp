// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/mass.h"

#include <algorithm>
#include <cmath>

namespace kymata {

Mass NewMass(int x, int y, bool fixed) {
    Mass mass = kMassTemplate;
    mass.x = static_cast<std::int16_t>(x);
    mass.y = static_cast<std::int16_t>(y);
    mass.fixed = fixed ? 1 : 0;
    if (fixed) mass.m = 1.0e300;
    mass.selected = 0;
    return mass;
}

double DisplayScale(const Mass& mass) {
    if (mass.fixed) return 1.0;
    if (mass.m == 0.0) return 0.7;
    // A negative or not-a-number mass (possible in a loaded file) has no
    // logarithm; it is drawn at the smallest size.
    const double s = std::log10(mass.m / 30.0) + 1.0;
    return s >= 0.7 ? s : 0.7;
}

} // namespace kymata
