// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/real6.h"

#include <cmath>

namespace kymata {

namespace {
// Converts between double and the six-byte real. Both directions split the 40-bit field alike: the
// fraction in the low 39 bits, the sign just above, and a leading 1 that is implied and not
// stored.
constexpr std::uint64_t kFractionBits = 39;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << kFractionBits;
} // namespace

double Real6ToDouble(const Real6Bytes& b) {
    if (b[0] == 0) return 0.0;
    std::uint64_t field = 0;
    for (int i = 5; i >= 1; --i)
        field = (field << 8) | b[static_cast<std::size_t>(i)];
    double mantissa = 1.0 + static_cast<double>(field & kFractionMask) / 549755813888.0;
    double value = std::ldexp(mantissa, static_cast<int>(b[0]) - 129);
    return (field & kSignBit) ? -value : value;
}

Real6Bytes DoubleToReal6(double value) {
    Real6Bytes out{};
    if (value == 0.0 || std::isnan(value)) return out;
    bool negative = value < 0;
    int k = 0;
    double m = std::frexp(std::fabs(value), &k); // |value| = m * 2^k, m in [0.5, 1)
    // The bias is 128 here because frexp's m is half the format's 1.f mantissa: 1.0 comes back as
    // 0.5 * 2^1, giving e = 129 and f = 0.
    int e = k + 128;
    std::uint64_t f = 0;
    // frexp leaves k unspecified for an infinity, so the largest magnitude is set directly.
    if (std::isinf(value)) {
        e = 255;
        f = kFractionMask;
    } else {
        f = static_cast<std::uint64_t>(std::nearbyint((2.0 * m - 1.0) * 549755813888.0));
        if (f > kFractionMask) { // rounding carried into the exponent
            f = 0;
            ++e;
        }
    }
    // Exponent byte 0 is reserved for zero, so 1 is the smallest usable exponent.
    if (e < 1) return out;
    if (e > 255) {
        e = 255;
        f = kFractionMask;
    }
    std::uint64_t field = f | (negative ? kSignBit : 0);
    out[0] = static_cast<std::uint8_t>(e);
    for (std::size_t i = 1; i <= 5; ++i) {
        out[i] = static_cast<std::uint8_t>(field & 0xFF);
        field >>= 8;
    }
    return out;
}

} // namespace kymata
