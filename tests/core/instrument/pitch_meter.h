// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Measures the frequency of the strongest partial near a guess in a stretch of
// sound: a Hann-windowed DTFT scanned in cent steps, then refined by a
// parabola through the three best points of the log magnitude.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace kymata::testing {

// |DTFT| of w[i] * x[i] at hz.
inline double WindowedMagnitude(const std::vector<double>& x, double fs, double hz) {
    const std::size_t n = x.size();
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * hz / fs);
    std::complex<double> phasor = 1.0, sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1));
        sum += w * x[i] * phasor;
        phasor *= step;
        if ((i & 1023) == 1023) phasor /= std::abs(phasor); // keep it on the unit circle
    }
    return std::abs(sum);
}

// The frequency of the largest peak within +-spanCents of guessHz.
inline double PeakFrequency(const std::vector<double>& x, double fs, double guessHz,
                            double spanCents = 100.0) {
    const double stepCents = 1.0;
    const int steps = static_cast<int>(spanCents / stepCents);
    auto at = [&](double cents) { return guessHz * std::exp2(cents / 1200.0); };
    int best = -steps;
    double bestMag = -1.0;
    std::vector<double> mags(static_cast<std::size_t>(2 * steps + 1));
    for (int k = -steps; k <= steps; ++k) {
        const double m = WindowedMagnitude(x, fs, at(k * stepCents));
        mags[static_cast<std::size_t>(k + steps)] = m;
        if (m > bestMag) {
            bestMag = m;
            best = k;
        }
    }
    if (best == -steps || best == steps) return at(best * stepCents);
    const double l = std::log(mags[static_cast<std::size_t>(best + steps - 1)] + 1e-300);
    const double c = std::log(bestMag + 1e-300);
    const double r = std::log(mags[static_cast<std::size_t>(best + steps + 1)] + 1e-300);
    const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
    return at((best + offset) * stepCents);
}

inline double CentsBetween(double hz, double referenceHz) {
    return 1200.0 * std::log2(hz / referenceHz);
}

} // namespace kymata::testing
