// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/link.h"

namespace kymata {

// Starts from the constant template, so stiffness, damping, type and reverse keep their defaults
// of 0.3, 100.0, kLinkNorm and 0.
Link NewLink(int massA, int massB, const Curve& curve) {
    Link link = kLinkTemplate;
    link.curve = curve;
    link.massA = static_cast<std::int16_t>(massA);
    link.massB = static_cast<std::int16_t>(massB);
    link.selected = 0;
    return link;
}

} // namespace kymata
