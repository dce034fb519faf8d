// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/modes.h"

#include "core/analysis/lowest_partial.h"
#include "core/engine/curve_eval.h"
#include "core/engine/engine_arrays.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kymata {

namespace {

// Linear stiffness of a link at rest (N/m): the slope of its force over the
// elongation at 0, with the sign it has on the masses.
double RestStiffness(const Link& link) {
    switch (link.linkType) {
    case kLinkNorm:
        return link.stiffness;
    case kLinkEnergy:
        // A positive stiffness here pushes the masses away from rest. It lowers the diagonal of
        // the matrix and can make a lambda negative, which is then not listed as a mode.
        return -link.stiffness;
    case kLinkGum:
        // F = -c(dz) dz: its slope at dz = 0 is the curve's value there.
        return Gum(link.curve, 0.0);
    default: // Bow, Hammer and unknown types act as no linear spring
        return 0.0;
    }
}

// Linear damping of a link (N s/m), with the sign it has: an Energy link feeds
// energy in. Hammer and Bow links act as none at rest.
double RestDamping(const Link& link) {
    switch (link.linkType) {
    case kLinkNorm:
    case kLinkGum:
        return link.damping * 1e-9;
    case kLinkEnergy:
        return -link.damping * 1e-9;
    default:
        return 0.0;
    }
}

// How much of a mode a listener hears in the first second: its peak in a
// spectrum of that second grows with its amplitude and with how long it rings.
constexpr double kListeningSeconds = 1.0;
double RingingSeconds(double decayRate) {
    if (!(decayRate > 1e-9)) return kListeningSeconds;
    return (1.0 - std::exp(-decayRate * kListeningSeconds)) / decayRate;
}

// Finds the root of a row's group and shortens the path on the way by pointing every other row at
// its grandparent. In the chain 0-1-2-3, Find(0) links 0 directly to 2 and ends at 3.
int Find(std::vector<int>& parent, int i) {
    while (parent[static_cast<std::size_t>(i)] != i) {
        int& p = parent[static_cast<std::size_t>(i)];
        p = parent[static_cast<std::size_t>(p)];
        i = p;
    }
    return i;
}

} // namespace

// Stepping x'' = -lambda x by central differences gives cos(2 pi f / fs) = 1 - lambda / (2 fs^2),
// so the pitch differs from sqrt(lambda) / (2 pi). With fs = 6000 and lambda = fs^2, c is 0.5 and
// the result 1000 Hz instead of about 955.
double DiscreteModeFrequency(double lambda, double fs) {
    // Written as a negation so that NaN ends here too.
    if (!(lambda > 0.0)) return 0.0;
    const double c = 1.0 - lambda / (2.0 * fs * fs);
    // From lambda = 4 fs^2 on, the cosine leaves its range; the result is held at half the rate.
    if (c <= -1.0) return fs / 2.0;
    return fs / (2.0 * std::numbers::pi) * std::acos(c);
}

namespace {

struct Mode {
    double lambda;
    std::array<double, 2> heard; // amplitude at the left and right output
};

bool NeedsRender(const Model& model, const std::vector<int>& row) {
    for (const Link& l : model.links) {
        if (l.linkType != kLinkGum && l.linkType != kLinkEnergy) continue;
        for (int i : {l.massA, l.massB})
            if (i >= 0 && i < model.masses.count() && row[static_cast<std::size_t>(i)] >= 0)
                return true;
    }
    return false;
}

// The lowest strong partial of either output over the model's render length
// (a quarter of a second to four seconds) from its drawn state, without input,
// as Render to RAM plays it: at the model's own sample rate where the network
// is stable there (a pitch in Hz hardly moves with the rate, and a host's 96
// kHz would cost four times a 22050 Hz render), else at fs. 0 when nothing
// sounds.
double MeasurePitch(const Model& model, const SettingsBlock& settings, double fs,
                    double lambdaMax) {
    auto arrays = EngineArrays::allocate();
    const double own = settings.renderOptions.sampleRate;
    const int rate =
        static_cast<int>(std::lround(own >= 1.0 && lambdaMax / (own * own) < 4.0 ? own : fs));
    if (!arrays || arrays->loadModel(rate, model, settings) != LoadResult::kOk) return 0.0;
    const double seconds = std::clamp(settings.renderOptions.renderLength, 0.25, 4.0);
    std::vector<double> left(static_cast<std::size_t>(std::lround(seconds * rate))),
        right(left.size());
    for (std::size_t n = 0; n < left.size(); ++n)
        arrays->advance(0.0, 0.0, left[n], right[n]);
    double lowest = 0.0;
    for (const std::vector<double>* channel : {&left, &right}) {
        const double f = LowestStrongPartial(*channel, rate, kHeardFraction);
        if (f > 0.0 && (lowest == 0.0 || f < lowest)) lowest = f;
    }
    return lowest;
}

ModeAnalysis Analyse(const Model& model, const SettingsBlock& settings, double fs, bool heard) {
    ModeAnalysis result;
    result.sampleRate = fs;
    const int n = model.masses.count();
    auto named = [n](int i) { return i >= 0 && i < n; };

    // Free masses get a row of the stiffness matrix; ground masses none.
    std::vector<int> row(static_cast<std::size_t>(n), -1);
    std::vector<double> massKg;
    std::vector<int> massOfRow;
    for (int i = 0; i < n; ++i) {
        const Mass& m = model.masses[i];
        const bool input = i == settings.inputLeft || i == settings.inputRight;
        if (m.fixed == 1 || m.m == 0.0 || input) continue;
        row[static_cast<std::size_t>(i)] = static_cast<int>(massKg.size());
        massKg.push_back(m.m * 1e-9);
        massOfRow.push_back(i);
    }
    const int free = static_cast<int>(massKg.size());
    result.hasFreeMass = free > 0;
    if (free == 0) return result;

    struct Spring {
        int a, b; // rows, -1 for ground
        double k;
        double c;         // damping, N s/m
        int massA, massB; // model positions
    };
    std::vector<Spring> springs;
    std::vector<int> parent(static_cast<std::size_t>(free));
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<double> massLoad(static_cast<std::size_t>(free), 0.0); // sum |k| per row
    double stiffestLinkRate = 0.0;
    for (int j = 0; j < model.links.count(); ++j) {
        const Link& l = model.links[j];
        if (!named(l.massA) || !named(l.massB) || l.massA == l.massB) continue;
        const double k = RestStiffness(l);
        if (k == 0.0 || !std::isfinite(k)) continue;
        const int a = row[static_cast<std::size_t>(l.massA)];
        const int b = row[static_cast<std::size_t>(l.massB)];
        if (a < 0 && b < 0) continue;
        const double c = RestDamping(l);
        springs.push_back({a, b, k, std::isfinite(c) ? c : 0.0, l.massA, l.massB});
        double rate = 0.0;
        for (int r : {a, b})
            if (r >= 0) {
                rate += std::abs(k) / massKg[static_cast<std::size_t>(r)];
                massLoad[static_cast<std::size_t>(r)] += std::abs(k);
            }
        if (rate > stiffestLinkRate) {
            stiffestLinkRate = rate;
            result.stiffestLink = j;
        }
        if (a >= 0 && b >= 0) parent[static_cast<std::size_t>(Find(parent, a))] = Find(parent, b);
    }
    double stiffestMassRate = 0.0;
    for (int r = 0; r < free; ++r) {
        const double rate =
            massLoad[static_cast<std::size_t>(r)] / massKg[static_cast<std::size_t>(r)];
        if (rate > stiffestMassRate) {
            stiffestMassRate = rate;
            result.stiffestMass = massOfRow[static_cast<std::size_t>(r)];
        }
    }

    // Groups that no spring joins vibrate on their own: one small solve each
    // instead of one large one.
    std::vector<int> group(static_cast<std::size_t>(free), -1),
        local(static_cast<std::size_t>(free));
    std::vector<int> groupSize;
    for (int r = 0; r < free; ++r) {
        const int root = Find(parent, r);
        int& g = group[static_cast<std::size_t>(root)];
        if (g < 0) {
            g = static_cast<int>(groupSize.size());
            groupSize.push_back(0);
        }
        local[static_cast<std::size_t>(r)] = groupSize[static_cast<std::size_t>(g)]++;
    }
    auto groupOf = [&](int r) { return group[static_cast<std::size_t>(Find(parent, r))]; };

    std::vector<std::vector<Spring>> groupSprings(groupSize.size());
    for (const Spring& s : springs)
        groupSprings[static_cast<std::size_t>(groupOf(s.a >= 0 ? s.a : s.b))].push_back(s);
    std::vector<std::vector<double>> groupInvSqrtMass(groupSize.size());
    for (std::size_t g = 0; g < groupSize.size(); ++g)
        groupInvSqrtMass[g].resize(static_cast<std::size_t>(groupSize[g]));
    for (int r = 0; r < free; ++r)
        groupInvSqrtMass[static_cast<std::size_t>(groupOf(r))]
                        [static_cast<std::size_t>(local[static_cast<std::size_t>(r)])] =
                            1.0 / std::sqrt(massKg[static_cast<std::size_t>(r)]);

    // What a listener hears of a mode: the start state's (and the inputs')
    // share of it, times the outputs' share, in mass-normalised coordinates.
    const bool driven = !settings.renderOptions.inputFileString().empty();
    const std::array<int, 2> outputs = {settings.outputLeft, settings.outputRight};
    auto isInput = [&](int i) { return i == settings.inputLeft || i == settings.inputRight; };

    std::vector<Mode> modes;
    modes.reserve(static_cast<std::size_t>(free));
    for (std::size_t g = 0; g < groupSize.size(); ++g) {
        const int size = groupSize[g];
        if (groupSprings[g].empty()) {
            modes.insert(modes.end(), static_cast<std::size_t>(size), Mode{0.0, {}});
            continue;
        }
        // The mass-normalised stiffness M^-1/2 K M^-1/2: symmetric, with the
        // eigenvalues of M^-1 K; the damping likewise.
        const std::vector<double>& s = groupInvSqrtMass[g];
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(size, size);
        Eigen::MatrixXd damping = Eigen::MatrixXd::Zero(heard ? size : 0, heard ? size : 0);
        Eigen::VectorXd start = Eigen::VectorXd::Zero(heard ? size : 0);
        Eigen::VectorXd startVelocity = start, drive = start;
        std::array<Eigen::VectorXd, 2> pickup = {start, start};
        auto add = [&](Eigen::MatrixXd& m, const Spring& sp, double value) {
            const int la = sp.a >= 0 ? local[static_cast<std::size_t>(sp.a)] : -1;
            const int lb = sp.b >= 0 ? local[static_cast<std::size_t>(sp.b)] : -1;
            if (la >= 0)
                m(la, la) +=
                    value * s[static_cast<std::size_t>(la)] * s[static_cast<std::size_t>(la)];
            if (lb >= 0)
                m(lb, lb) +=
                    value * s[static_cast<std::size_t>(lb)] * s[static_cast<std::size_t>(lb)];
            if (la >= 0 && lb >= 0) {
                const double off =
                    -value * s[static_cast<std::size_t>(la)] * s[static_cast<std::size_t>(lb)];
                m(la, lb) += off;
                m(lb, la) += off;
            }
        };
        for (const Spring& sp : groupSprings[g]) {
            add(a, sp, sp.k);
            if (!heard) continue;
            add(damping, sp, sp.c);
            // A spring to an input mass drives its free end; a spring from
            // an output mass that cannot move on its own (an input mass)
            // brings the force the engine adds to it after its step.
            for (int end = 0; end < 2; ++end) {
                const int ground = end == 0 ? sp.massA : sp.massB;
                const int other = end == 0 ? sp.b : sp.a;
                if ((end == 0 ? sp.a : sp.b) >= 0 || other < 0) continue;
                const int lo = local[static_cast<std::size_t>(other)];
                if (driven && isInput(ground)) drive(lo) += sp.k * s[static_cast<std::size_t>(lo)];
                const Mass& gm = model.masses[ground];
                for (int o = 0; o < 2; ++o)
                    if (outputs[static_cast<std::size_t>(o)] == ground && gm.fixed != 1 &&
                        gm.m > 0.0)
                        pickup[static_cast<std::size_t>(o)](lo) +=
                            sp.k * s[static_cast<std::size_t>(lo)] / (fs * fs * gm.m * 1e-9);
            }
        }
        if (heard) {
            for (int r = 0; r < free; ++r) {
                if (groupOf(r) != static_cast<int>(g)) continue;
                const int lr = local[static_cast<std::size_t>(r)];
                const Mass& m = model.masses[massOfRow[static_cast<std::size_t>(r)]];
                const double root = std::sqrt(massKg[static_cast<std::size_t>(r)]);
                start(lr) = root * 0.001 * m.z0;
                startVelocity(lr) = root * m.v0;
                for (int o = 0; o < 2; ++o)
                    if (outputs[static_cast<std::size_t>(o)] ==
                        massOfRow[static_cast<std::size_t>(r)])
                        pickup[static_cast<std::size_t>(o)](lr) += 1.0 / root;
            }
        }
        if (size == 1 && !heard) {
            modes.push_back({a(0, 0), {}});
            continue;
        }
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a, heard ? Eigen::ComputeEigenvectors
                                                                       : Eigen::EigenvaluesOnly);
        if (solver.info() != Eigen::Success) continue;
        const Eigen::VectorXd& ev = solver.eigenvalues();
        for (int k = 0; k < ev.size(); ++k) {
            Mode mode{ev(k), {}};
            if (heard && ev(k) > 0.0) {
                const Eigen::VectorXd phi = solver.eigenvectors().col(k);
                const double omega = std::sqrt(ev(k));
                const double q = phi.dot(start), qd = phi.dot(startVelocity);
                const double excited = std::hypot(q, qd / omega) + std::abs(phi.dot(drive)) / ev(k);
                const double rings = RingingSeconds(0.5 * phi.dot(damping * phi));
                for (int o = 0; o < 2; ++o)
                    mode.heard[static_cast<std::size_t>(o)] =
                        excited * std::abs(phi.dot(pickup[static_cast<std::size_t>(o)])) * rings;
            }
            modes.push_back(mode);
        }
    }
    std::sort(modes.begin(), modes.end(),
              [](const Mode& x, const Mode& y) { return x.lambda < y.lambda; });
    if (modes.empty()) return result;

    // Rounding leaves the modes of a free-floating group a hair off zero.
    const double scale = std::max(std::abs(modes.front().lambda), std::abs(modes.back().lambda));
    const double floor = 1e-10 * scale;
    std::array<double, 2> clearest{};
    for (const Mode& m : modes)
        if (m.lambda > floor && std::isfinite(m.heard[0]) && std::isfinite(m.heard[1]))
            for (std::size_t o = 0; o < 2; ++o)
                clearest[o] = std::max(clearest[o], m.heard[o]);
    double heardLambda = 0.0;
    for (const Mode& m : modes) {
        if (!(m.lambda > floor)) continue;
        if (result.frequenciesHz.empty()) result.fundamentalLambda = m.lambda;
        result.frequenciesHz.push_back(DiscreteModeFrequency(m.lambda, fs));
        if (!heard) continue;
        double weight = 0.0;
        for (std::size_t o = 0; o < 2; ++o)
            if (clearest[o] > 0.0) weight = std::max(weight, m.heard[o] / clearest[o]);
        result.heardWeights.push_back(weight);
        if (heardLambda == 0.0 && weight >= kHeardFraction) heardLambda = m.lambda;
    }
    if (result.frequenciesHz.empty()) return result;
    result.hasLinearFundamental = true;
    result.fundamentalHz = result.lowestModeHz = result.frequenciesHz.front();
    result.lambdaMax = modes.back().lambda;
    result.stable = result.lambdaMax / (fs * fs) < 4.0;
    result.minStableSampleRate = std::sqrt(result.lambdaMax) / 2.0;
    if (!heard) return result;
    if (heardLambda > 0.0) {
        result.fundamentalLambda = heardLambda;
        result.fundamentalHz = DiscreteModeFrequency(heardLambda, fs);
        result.pitch = ModeAnalysis::Pitch::kLowestHeardMode;
    }
    if (result.stable && (heardLambda == 0.0 || NeedsRender(model, row))) {
        const double measured = MeasurePitch(model, settings, fs, result.lambdaMax);
        if (measured > 0.0 && measured < fs / 2.0) {
            result.fundamentalHz = measured;
            // The eigenvalue the recurrence rings at that frequency.
            result.fundamentalLambda =
                2.0 * fs * fs * (1.0 - std::cos(2.0 * std::numbers::pi * measured / fs));
            result.pitch = ModeAnalysis::Pitch::kMeasured;
        }
    }
    return result;
}

} // namespace

ModeAnalysis AnalyseModes(const Model& model, const SettingsBlock& settings, double fs) {
    return Analyse(model, settings, fs, false);
}

ModeAnalysis AnalyseHeardModes(const Model& model, const SettingsBlock& settings, double fs) {
    return Analyse(model, settings, fs, true);
}

} // namespace kymata
