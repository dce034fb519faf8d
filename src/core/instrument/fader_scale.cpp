// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/fader_scale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kymata {

double FaderValueAt(int position) {
    const double t = (50 - position) / 50.0;
    const double v = t >= 0 ? (std::pow(10.0, t) - 1) / 9 : -(std::pow(10.0, -t) - 1) / 9;
    // Formatted with two decimals and read back, as the fader shows it.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return std::strtod(text, nullptr);
}

int FaderPositionOfController(int value) {
    if (value < 0) value = 0;
    if (value > 127) value = 127;
    return static_cast<int>(std::lround((127 - value) * 100.0 / 127.0));
}

} // namespace kymata
