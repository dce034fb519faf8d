// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Models built in code for the engine tests and benchmarks.
#include "core/model/curve.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <algorithm>
#include <array>
#include <random>

namespace kymata::testing {

inline Mass MakeMass(double m, double z0, double v0, bool fixed = false) {
    Mass mass;
    mass.m = m;
    mass.z0 = z0;
    mass.v0 = v0;
    mass.fixed = fixed ? 1 : 0;
    return mass;
}

inline Link MakeLink(int a, int b, std::uint8_t type, double stiffness, double damping,
                     bool reverse = false, const Curve& curve = DefaultCurve()) {
    Link link;
    link.massA = static_cast<std::int16_t>(a);
    link.massB = static_cast<std::int16_t>(b);
    link.linkType = type;
    link.stiffness = stiffness;
    link.damping = damping;
    link.reverse = reverse ? 1 : 0;
    link.curve = curve;
    return link;
}

// A curve of seven random points, sorted by x or in any order.
inline Curve RandomCurve(std::mt19937& rng, bool sorted) {
    std::uniform_int_distribution<int> x(-99, 99), y(-100, 100);
    Curve c;
    for (CurvePoint& p : c.points)
        p = {static_cast<std::int16_t>(x(rng)), static_cast<std::int16_t>(y(rng))};
    if (sorted)
        std::sort(c.points.begin(), c.points.end(),
                  [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    return c;
}

// masses masses (about one in eight fixed) and links links of every type
// (including values beyond the five known ones), random ends (a few links
// join a mass to itself), reverse flags and curves; random markers.
inline void RandomModel(unsigned seed, int masses, int links, Model& model,
                        SettingsBlock& settings) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < masses; ++i)
        model.masses.insert(MakeMass(10.0 + 990.0 * unit(rng), 10.0 * unit(rng) - 5.0,
                                     0.2 * unit(rng) - 0.1, unit(rng) < 0.125));
    std::uniform_int_distribution<int> mass(0, masses - 1);
    std::uniform_int_distribution<int> type(0, 7);
    for (int j = 0; j < links; ++j) {
        const int a = mass(rng);
        const int b = unit(rng) < 0.05 ? a : mass(rng);
        model.links.insert(MakeLink(a, b, static_cast<std::uint8_t>(type(rng)), unit(rng),
                                    500.0 * unit(rng), unit(rng) < 0.5,
                                    RandomCurve(rng, unit(rng) < 0.5)));
    }
    std::array<std::int32_t, 6> io;
    for (std::int32_t& i : io)
        i = mass(rng);
    settings.setMarkerIndices(io);
}

// Strings: chains of masses between fixed ends, each link joining a mass to the
// next, as the step's chain loops see them (Norm and Energy, stretches of
// reversed links, a string without fixed ends), then links random links of
// every type on top, which break the chains where they add a link end.
inline void RandomStrings(unsigned seed, int masses, int links, Model& model,
                          SettingsBlock& settings) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < masses; ++i)
        model.masses.insert(MakeMass(10.0 + 90.0 * unit(rng), 4.0 * unit(rng) - 2.0,
                                     0.1 * unit(rng) - 0.05, i == 0 || i == masses / 2));
    // Two strings, 0 .. masses/2 and masses/2 + 1 .. masses - 1.
    for (int i = 0; i + 1 < masses; ++i) {
        if (i == masses / 2) continue;
        const std::uint8_t type = unit(rng) < 0.1 ? kLinkEnergy : kLinkNorm;
        const bool reverse = (i / 13) % 3 == 1;
        model.links.insert(MakeLink(i, i + 1, type, type == kLinkEnergy ? 0.01 : unit(rng),
                                    type == kLinkEnergy ? 1.0 : 200.0 * unit(rng), reverse));
    }
    std::uniform_int_distribution<int> mass(0, masses - 1);
    std::uniform_int_distribution<int> type(0, 7);
    for (int j = 0; j < links; ++j)
        model.links.insert(MakeLink(mass(rng), mass(rng), static_cast<std::uint8_t>(type(rng)),
                                    unit(rng), 100.0 * unit(rng), unit(rng) < 0.5,
                                    RandomCurve(rng, true)));
    std::array<std::int32_t, 6> io;
    for (std::int32_t& i : io)
        i = mass(rng);
    settings.setMarkerIndices(io);
}

// The benchmark string: free masses of 30 between two fixed ends, one Norm link
// (stiffness 1.5, damping 40) between neighbours, the first third of the
// masses pulled up in a line; heard at masses 3 and 12.
inline void BenchString(int freeMasses, Model& model, SettingsBlock& settings) {
    model.masses.setParameters(freeMasses + 2, 20, kMaxMasses);
    model.links.setParameters(freeMasses + 1, 20, kMaxLinks);
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    for (int i = 1; i <= freeMasses; ++i)
        model.masses.insert(
            MakeMass(30.0, i <= freeMasses / 3 ? i / double(freeMasses) : 0.0, 0.0));
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    for (int i = 0; i <= freeMasses; ++i)
        model.links.insert(MakeLink(i, i + 1, kLinkNorm, 1.5, 40.0));
    settings.setMarkerIndices({0, 0, 3, 12, 0, 0});
}

// The largest model the editor allows: a 36 x 36 plate of masses (the rim
// fixed) with 1024 links between neighbours, mostly springs with some of every
// other type (or springs only), inputs and outputs near the middle.
inline void LargestPlate(Model& model, SettingsBlock& settings, bool springsOnly) {
    constexpr int kSide = 36;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const bool rim = r == 0 || c == 0 || r == kSide - 1 || c == kSide - 1;
            Mass m = MakeMass(30.0 + (r * 7 + c * 3) % 50, ((r + c) % 5) * 0.2, 0.0, rim);
            m.x = static_cast<std::int16_t>(20 * c);
            m.y = static_cast<std::int16_t>(20 * r);
            model.masses.insert(m);
        }
    static constexpr std::uint8_t kTypes[10] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    int j = 0;
    for (int r = 0; r < kSide && j < kMaxLinks; ++r)
        for (int c = 0; c + 1 < kSide && j < kMaxLinks; ++c) {
            // Alternately the neighbour to the right and the one below.
            const int a = r * kSide + c;
            const int b = (j % 2 == 0 || r + 1 == kSide) ? a + 1 : a + kSide;
            const std::uint8_t type = springsOnly ? std::uint8_t{kLinkNorm} : kTypes[j % 10];
            // Energy links feed in only a little, so the plate keeps sounding
            // instead of running into the displacement limits.
            const bool energy = type == kLinkEnergy;
            model.links.insert(
                MakeLink(a, b, type, energy ? 0.0 : 0.3, energy ? 5.0 : 100.0, j % 3 == 0));
            ++j;
        }
    const int mid = (kSide / 2) * kSide + kSide / 2;
    settings.setMarkerIndices({mid, mid + 1, mid + kSide, mid + kSide + 1, mid - 1, mid - 2});
}

inline void LargestModel(Model& model, SettingsBlock& settings) {
    LargestPlate(model, settings, false);
}

inline void LargestSpringModel(Model& model, SettingsBlock& settings) {
    LargestPlate(model, settings, true);
}

} // namespace kymata::testing
