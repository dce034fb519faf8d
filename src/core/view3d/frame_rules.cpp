// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/view3d/frame_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kymata {

// Turns model values into sizes, pen widths, colours and label texts for drawing. The functions
// keep no state and do not call each other; mass size and pen width grow with a logarithm above a
// floor.
double MassSizeFactor(double q) {
    if (q == 0.0) return 0.7;
    return std::max(1.0 + std::log10(q / 30.0), 0.7);
}

int LinkPenWidth(double k, bool isBow) {
    if (isBow) return 1;
    // Written as a negation so that not-a-number also gets width 1.
    if (!(k > 0.0)) return 1;
    // For k = 30 this is 2 * log10(100) + 1 = 5.
    const double w = std::max(2.0 * std::log10(k / 0.3) + 1.0, 1.0);
    // A pen wider than this would not be drawable; huge K stays visible as thick.
    return static_cast<int>(std::nearbyint(std::min(w, 1000.0)));
}

int Clip255(double v) {
    const double a = std::fabs(v);
    if (a > 255.0) return 255;
    if (std::isnan(a)) return 0;
    return static_cast<int>(std::nearbyint(a));
}

std::string LabelText(std::string_view prefix, double v, std::string_view suffix) {
    if (v == 0.0) v = 0.0; // -0 would print as "+-0.000"
    int e = 0;
    if (v != 0.0 && std::isfinite(v)) {
        const int t = static_cast<int>(std::trunc(std::log10(std::fabs(v))));
        // Rounds the exponent toward zero to a multiple of 3: 45000 has t = 4 and e = 3, so it
        // prints as +45.000, the suffix, then *1e3.
        e = 3 * (t / 3);
    }
    std::string text(prefix);
    if (v >= 0.0) text += '+';
    char buf[64];
    if (e > 2 || e < -2) {
        std::snprintf(buf, sizeof buf, "%.3f", v / std::pow(10.0, e));
        text += buf;
        text += suffix;
        std::snprintf(buf, sizeof buf, "*1e%d", e);
        text += buf;
    } else {
        std::snprintf(buf, sizeof buf, "%.3f", v);
        text += buf;
        text += suffix;
    }
    return text;
}

Rgb MassRoleColour(int i, const MassRoles& roles) {
    Rgb c;
    // Must come first, as it sets all three channels: a fader that is also an output becomes {255,
    // 192, 192}.
    if (i == roles.faderLeft || i == roles.faderRight) c = {192, 192, 192};
    if (i == roles.outputLeft || i == roles.outputRight) c.r = 255;
    if (i == roles.inputLeft || i == roles.inputRight) c.b = 255;
    return c;
}

} // namespace kymata
