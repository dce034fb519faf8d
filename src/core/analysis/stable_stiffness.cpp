// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/stable_stiffness.h"

#include <cmath>

namespace kymata {

namespace {

// Four significant digits, rounded towards 0, so that the number shown is
// itself stable.
double RoundDown(double v) {
    if (!(v > 0.0)) return 0.0;
    const double scale = std::pow(10.0, std::floor(std::log10(v)) - 3.0);
    return std::floor(v / scale) * scale;
}

} // namespace

std::optional<double> StableStiffness(const Model& model, const SettingsBlock& settings,
                                      const ModeAnalysis& unstable) {
    const int l = unstable.stiffestLink;
    const double fs = unstable.sampleRate;
    if (unstable.stable || l < 0 || l >= model.links.count() || !(fs > 0.0)) return std::nullopt;
    const Link& link = model.links[l];
    if (link.linkType != kLinkNorm || !(link.stiffness > 0.0)) return std::nullopt;
    Model trial = model;
    auto stableWith = [&](double k, ModeAnalysis* analysis) {
        trial.links[l].stiffness = k;
        *analysis = AnalyseModes(trial, settings, fs);
        return analysis->stable;
    };
    ModeAnalysis analysis;
    // Without the link the network must be stable, or no stiffness of it helps.
    if (!stableWith(0.0, &analysis)) return std::nullopt;
    // The eigenvalue grows about in proportion to the stiffness of the link
    // that dominates it: scale by the square of the rates, then correct with
    // each new analysis; bisect between a stable and an unstable stiffness
    // when the scaling stops gaining.
    double unstableK = link.stiffness;
    double stableK = 0.0;
    double k = unstableK;
    double minRate = unstable.minStableSampleRate;
    for (int i = 0; i < 12; ++i) {
        double next = minRate > 0.0 ? k * (fs / minRate) * (fs / minRate) * 0.999 : k / 2;
        if (!(next > stableK && next < unstableK)) next = (stableK + unstableK) / 2;
        k = RoundDown(next);
        if (k <= stableK) break;
        if (stableWith(k, &analysis)) {
            stableK = k;
            // Close enough to the limit to be worth telling.
            if (unstableK - k <= 0.01 * unstableK || analysis.lambdaMax > 0.98 * 4 * fs * fs) break;
        } else {
            unstableK = k;
        }
        minRate = analysis.minStableSampleRate;
    }
    if (!(stableK > 0.0)) return std::nullopt;
    return stableK;
}

} // namespace kymata
