// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 30-byte characteristic curve record carried by every link and by the
// settings block. Its evaluation (Bow, Gum) lives in the engine.
#include <array>
#include <cstdint>

namespace kymata {

struct CurvePoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

struct Curve {
    static constexpr int kPoints = 7;
    static constexpr int kStoredSize = 30;
    std::array<CurvePoint, kPoints> points{};
    std::int16_t mirror = 0; // state of the graph editor's "Mirror" box; not evaluated
    friend bool operator==(const Curve&, const Curve&) = default;
};

// (-75,0) (-50,0) (-10,50) (0,0) (10,50) (50,0) (75,0), mirror 0.
Curve DefaultCurve();

} // namespace kymata
