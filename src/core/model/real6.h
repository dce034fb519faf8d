// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 6-byte real of the model file: byte 0 the exponent biased by 129 (0 means
// the value 0), bytes 1..5 a little-endian 40-bit field holding a 39-bit
// fraction and the sign in bit 39.
#include <array>
#include <cstdint>

namespace kymata {

using Real6Bytes = std::array<std::uint8_t, 6>;

double Real6ToDouble(const Real6Bytes& bytes);
// Rounds to the nearest representable value; values beyond the format's range
// saturate, values too small become 0. Not-a-number becomes 0.
Real6Bytes DoubleToReal6(double value);

} // namespace kymata
