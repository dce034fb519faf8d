// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/modes.h"

#include "core/engine/curve_eval.h"

#include <Eigen/Dense>

#include <algorithm>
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
        return -link.stiffness;
    case kLinkGum:
        // F = -c(dz) dz: its slope at dz = 0 is the curve's value there.
        return Gum(link.curve, 0.0);
    default: // Bow, Hammer and unknown types act as no linear spring
        return 0.0;
    }
}

int Find(std::vector<int>& parent, int i) {
    while (parent[static_cast<std::size_t>(i)] != i) {
        int& p = parent[static_cast<std::size_t>(i)];
        p = parent[static_cast<std::size_t>(p)];
        i = p;
    }
    return i;
}

} // namespace

double DiscreteModeFrequency(double lambda, double fs) {
    if (!(lambda > 0.0)) return 0.0;
    const double c = 1.0 - lambda / (2.0 * fs * fs);
    if (c <= -1.0) return fs / 2.0;
    return fs / (2.0 * std::numbers::pi) * std::acos(c);
}

ModeAnalysis AnalyseModes(const Model& model, const SettingsBlock& settings, double fs) {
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
        springs.push_back({a, b, k});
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

    std::vector<double> lambdas;
    lambdas.reserve(static_cast<std::size_t>(free));
    for (std::size_t g = 0; g < groupSize.size(); ++g) {
        const int size = groupSize[g];
        if (groupSprings[g].empty()) {
            lambdas.insert(lambdas.end(), static_cast<std::size_t>(size), 0.0);
            continue;
        }
        // The mass-normalised stiffness M^-1/2 K M^-1/2: symmetric, with the
        // eigenvalues of M^-1 K.
        const std::vector<double>& s = groupInvSqrtMass[g];
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(size, size);
        for (const Spring& sp : groupSprings[g]) {
            const int la = sp.a >= 0 ? local[static_cast<std::size_t>(sp.a)] : -1;
            const int lb = sp.b >= 0 ? local[static_cast<std::size_t>(sp.b)] : -1;
            if (la >= 0)
                a(la, la) +=
                    sp.k * s[static_cast<std::size_t>(la)] * s[static_cast<std::size_t>(la)];
            if (lb >= 0)
                a(lb, lb) +=
                    sp.k * s[static_cast<std::size_t>(lb)] * s[static_cast<std::size_t>(lb)];
            if (la >= 0 && lb >= 0) {
                const double off =
                    -sp.k * s[static_cast<std::size_t>(la)] * s[static_cast<std::size_t>(lb)];
                a(la, lb) += off;
                a(lb, la) += off;
            }
        }
        if (size == 1) {
            lambdas.push_back(a(0, 0));
            continue;
        }
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a, Eigen::EigenvaluesOnly);
        if (solver.info() != Eigen::Success) continue;
        const Eigen::VectorXd& ev = solver.eigenvalues();
        lambdas.insert(lambdas.end(), ev.data(), ev.data() + ev.size());
    }
    std::sort(lambdas.begin(), lambdas.end());
    if (lambdas.empty()) return result;

    // Rounding leaves the modes of a free-floating group a hair off zero.
    const double scale = std::max(std::abs(lambdas.front()), std::abs(lambdas.back()));
    const double floor = 1e-10 * scale;
    for (double lambda : lambdas) {
        if (!(lambda > floor)) continue;
        if (result.frequenciesHz.empty()) result.fundamentalLambda = lambda;
        result.frequenciesHz.push_back(DiscreteModeFrequency(lambda, fs));
    }
    if (result.frequenciesHz.empty()) return result;
    result.hasLinearFundamental = true;
    result.fundamentalHz = result.frequenciesHz.front();
    result.lambdaMax = lambdas.back();
    result.stable = result.lambdaMax / (fs * fs) < 4.0;
    result.minStableSampleRate = std::sqrt(result.lambdaMax) / 2.0;
    return result;
}

} // namespace kymata
