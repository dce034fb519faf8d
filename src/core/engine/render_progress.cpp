// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/render_progress.h"

#include <cstdio>

namespace kymata {

// Formats a run's progress as a title, with a total of 0 giving 0 percent.
std::string ProgressTitle(const std::string& name, int n, int total) {
    // Without the cast, 1 of 4 would give 0, not 25.
    const double percent = total != 0 ? static_cast<double>(n) / total * 100.0 : 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%2.0f", percent);
    return name + " - " + text + "%";
}

} // namespace kymata
