// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/lowest_partial.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace kymata {

namespace {

// In-place radix-2 transform; x.size() is a power of two.
void Fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    // Reorders the input by bit-reversed index: j counts up with its carry running from the top
    // bit down. With n = 8, i = 1 gives j = 4 and the two swap; at i = 4, j is 1, and i < j keeps
    // them from swapping back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    // Each pass merges neighbouring transforms of len / 2 points into one of len. Nothing is
    // divided by n, which is enough here because magnitudes are only compared with each other.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> turn =
            std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                w *= turn;
            }
        }
    }
}

} // namespace

double LowestStrongPartial(const std::vector<double>& samples, double fs, double fraction) {
    std::size_t n = 1;
    while (n * 2 <= samples.size())
        n *= 2;
    // The negated test also turns away a NaN rate.
    if (n < 64 || !(fs > 0.0)) return 0.0;
    double mean = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        mean += samples[i];
    mean /= static_cast<double>(n);
    // A mass that drifts or rests off zero is no partial.
    std::vector<std::complex<double>> x(2 * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(n));
        x[i] = w * (samples[i] - mean);
    }
    Fft(x);
    const double binHz = fs / static_cast<double>(2 * n);
    // At least 2, so m[k - 1] exists in the peak search. At 44100 Hz with n = 32768, bins lie
    // 0.673 Hz apart and the search starts at bin 31.
    const auto first = static_cast<std::size_t>(std::ceil(20.0 / binHz)) + 1;
    std::vector<double> m(n + 1);
    double strongest = 0.0;
    for (std::size_t k = 0; k <= n; ++k) {
        m[k] = std::abs(x[k]);
        if (k >= first && std::isfinite(m[k])) strongest = std::max(strongest, m[k]);
    }
    if (!(strongest > 0.0)) return 0.0;
    for (std::size_t k = first; k < n; ++k) {
        if (m[k] < fraction * strongest || m[k] < m[k - 1] || m[k] < m[k + 1]) continue;
        const double l = std::log(m[k - 1] + 1e-300), c = std::log(m[k]),
                     r = std::log(m[k + 1] + 1e-300);
        const double bend = l - 2.0 * c + r;
        // Logs of -1, 0 and -0.5 bend by -1.5 and give +0.17 bin, towards the louder neighbour.
        // Three equal values bend by 0 and keep the bin centre.
        const double offset = bend < 0.0 ? 0.5 * (l - r) / bend : 0.0;
        return (static_cast<double>(k) + offset) * binHz;
    }
    return 0.0;
}

} // namespace kymata
