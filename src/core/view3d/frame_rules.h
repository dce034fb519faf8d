// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small rules of a 3D frame that need no window: sizes, colours and the
// text of a numeric label.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kymata {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Size factor of a mass drawn for the mass-like quantity q (1/invMassDt2 in the
// 3D view): 0.7 for q = 0, else max(1 + log10(q / 30), 0.7). Shared with the
// editor canvas.
double MassSizeFactor(double q);

// Pen width of a link: 1 for a Bow link; else for K > 0 round(max(2 log10(K/0.3)
// + 1, 1)), and 1 for K <= 0.
int LinkPenWidth(double k, bool isBow);

// 255 when |v| > 255, else |v| rounded to nearest, ties to even.
int Clip255(double v);

// prefix, "+" for v >= 0, v with three decimals and suffix; values of 1000 and
// more or below 0.001 in magnitude are written as an engineering mantissa
// followed by suffix, "*1e" and the exponent (a multiple of 3).
// Zero (also -0) reads "+0.000"; infinities and not-a-number keep e = 0.
std::string LabelText(std::string_view prefix, double v, std::string_view suffix);

// The six marker indices as the settings block orders them.
struct MassRoles {
    std::int32_t inputLeft = 0, inputRight = 0, outputLeft = 0, outputRight = 0, faderLeft = 0,
                 faderRight = 0;
};

// Colour of movable mass i: black, (192,192,192) for a fader mass; red := 255
// for an output mass; blue := 255 for an input mass.
Rgb MassRoleColour(int i, const MassRoles& roles);

} // namespace kymata
