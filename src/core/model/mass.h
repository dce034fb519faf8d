// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace kymata {

// A point mass. x, y are canvas pixels (layout only); the physics is along z.
struct Mass {
    static constexpr std::uint16_t kStreamType = 200;
    static constexpr int kStoredSize = 29;

    std::int16_t x = 0;
    std::int16_t y = 0;
    double z0 = 0.0;           // initial displacement, millimetres
    double v0 = 0.0;           // initial velocity, m/s
    double m = 30.0;           // mass, 10^-9 kg
    std::uint8_t fixed = 0;    // 1 = ground mass
    std::uint8_t selected = 0; // editor selection, not stored

    friend bool operator==(const Mass&, const Mass&) = default;
};

// The constant template new masses start from.
inline constexpr Mass kMassTemplate{};

// New mass at (x, y); a fixed mass gets m = 1.0e300.
Mass NewMass(int x, int y, bool fixed);

// Scale of the drawn symbol and of the hit box: 1.0 when fixed, 0.7 when m is 0,
// else log10(m / 30) + 1 raised to at least 0.7.
double DisplayScale(const Mass& mass);

} // namespace kymata
