// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "core/model/curve.h"

#include <cstdint>

namespace kymata {

enum LinkType : std::uint8_t {
    kLinkNorm = 0,
    kLinkHammer = 1,
    kLinkBow = 2,
    kLinkEnergy = 3,
    kLinkGum = 4,
};

// A link between two masses, named by their positions in the masses collection.
struct Link {
    static constexpr std::uint16_t kStreamType = 201;
    static constexpr int kStoredSize = 52;

    std::int16_t massA = 0;
    std::int16_t massB = 0;
    double stiffness = 0.3; // N/m
    double damping = 100.0; // 10^-9 N*s/m
    std::uint8_t linkType = kLinkNorm;
    std::uint8_t reverse = 0; // engine swaps massA and massB
    Curve curve{};
    std::uint8_t selected = 0; // not stored

    friend bool operator==(const Link&, const Link&) = default;
};

inline constexpr Link kLinkTemplate{};

// New link between massA and massB carrying a copy of curve (the document's default).
Link NewLink(int massA, int massB, const Curve& curve);

} // namespace kymata
