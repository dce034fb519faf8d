// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/engine_arrays.h"

#include "tests/support/reference_engine.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

std::unique_ptr<EngineArrays> Load(int fs, const Model& model, const SettingsBlock& settings) {
    auto arrays = EngineArrays::allocate();
    EXPECT_NE(arrays, nullptr);
    EXPECT_EQ(arrays->loadModel(fs, model, settings), LoadResult::kOk);
    return arrays;
}

// Stricter than ==: 0.0 and -0.0 differ here, and a not-a-number equals another one with the same
// bits.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A fixed mass 0 and a free mass 1 joined by one spring.
Model SpringPair(std::uint8_t type, double z0, bool reverse = false) {
    Model model;
    model.masses.insert(MakeMass(1.0e300, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, z0, 0.0));
    // Damping is 0.0, which the ringing test relies on: any loss would lower its late peak.
    model.links.insert(MakeLink(1, 0, type, 0.3, 0.0, reverse));
    return model;
}

TEST(EngineArrays, SpringRingsAtTheDiscreteFrequencyWithoutDecay) {
    const int fs = 22050;
    auto arrays = Load(fs, SpringPair(kLinkNorm, 1.0), SettingsBlock{});
    int crossings = 0;
    double firstCrossing = -1, lastCrossing = -1, peakEarly = 0, peakLate = 0;
    double previous = arrays->z(1);
    for (int n = 1; n <= fs; ++n) {
        arrays->step();
        const double z = arrays->z(1);
        if ((previous > 0) != (z > 0)) {
            // Crossing time by linear interpolation between the two samples.
            const double t = (n - 1) + previous / (previous - z);
            if (firstCrossing < 0) firstCrossing = t;
            lastCrossing = t;
            ++crossings;
        }
        previous = z;
        if (n < fs / 10) peakEarly = std::max(peakEarly, std::fabs(z));
        if (n > fs - fs / 10) peakLate = std::max(peakLate, std::fabs(z));
        ASSERT_EQ(arrays->z(0), 0.0);
    }
    const double measured = (crossings - 1) / 2.0 / ((lastCrossing - firstCrossing) / fs);
    const double k = 0.3 / (30e-9 * fs * double(fs));
    const double expected = fs * std::acos(1 - k / 2) / (2 * std::numbers::pi);
    EXPECT_NEAR(expected, 503.7, 0.05);
    EXPECT_NEAR(measured, expected, 0.05);
    // About 1 mm (the sampled cosine peaks a little above its start value) and
    // the same after a second: a lossless spring keeps its energy.
    EXPECT_NEAR(peakEarly, 0.001, 1e-5);
    EXPECT_NEAR(peakLate, peakEarly, 1e-8);
}

TEST(EngineArrays, FixedMassDriftsAtItsStartVelocity) {
    const int fs = 22050;
    Model model;
    model.masses.insert(MakeMass(30.0, 0.0, 1.0, true));
    model.masses.insert(MakeMass(0.0, 0.0, -2.0)); // m = 0 feels no force either
    model.links.insert(MakeLink(0, 1, kLinkNorm, 1000.0, 1000.0));
    SettingsBlock settings;
    auto arrays = Load(fs, model, settings);
    EXPECT_EQ(arrays->invMassDt2(0), 0.0);
    EXPECT_EQ(arrays->invMassDt2(1), 0.0);
    for (int n = 1; n <= 10000; ++n) {
        arrays->step();
        ASSERT_NEAR(arrays->z(0), n * 1.0 / fs, 1e-12);
        ASSERT_NEAR(arrays->z(1), -n * 2.0 / fs, 1e-12);
        ASSERT_NEAR(arrays->z(0) - arrays->zPrev(0), 1.0 / fs, 1e-12);
    }
}

TEST(EngineArrays, DisplacementsAreLimitedAndNotANumberGoesToTheLowerLimit) {
    struct Case {
        double z0;
        double v0;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2.0e10, 0.0, 1.0e7},                             // beyond the upper limit
        {-2.0e10, 0.0, -1.0e7},                           // beyond the lower limit
        {std::nan(""), 0.0, -1.0e7},                      // not a number
        {0.0, inf, 1.0e7},                                // 2 * 0 - (-inf) is +inf
        {0.0, -inf, -1.0e7},         {9.0e9, 0.0, 9.0e6}, // within the limits: untouched
    };
    for (const Case& c : cases) {
        Model model;
        model.masses.insert(MakeMass(30.0, c.z0, c.v0, true));
        auto arrays = Load(22050, model, SettingsBlock{});
        arrays->step();
        EXPECT_DOUBLE_EQ(arrays->z(0), c.expected) << "z0 " << c.z0 << " v0 " << c.v0;
    }
    // A not-a-number force reaches even the fixed mass (0 times not-a-number):
    // both go to -1.0e7.
    Model model = SpringPair(kLinkNorm, 1.0);
    model.links[0].stiffness = std::nan("");
    auto arrays = Load(22050, model, SettingsBlock{});
    arrays->step();
    EXPECT_EQ(arrays->z(1), -1.0e7);
    EXPECT_EQ(arrays->z(0), -1.0e7);
}

TEST(EngineArrays, HammerActsOnlyWhileItsMassesTouch) {
    // Link 1 -> 0 (a = the free mass) unless reversed; the fixed mass sits at 0.
    struct Case {
        std::uint8_t type;
        bool reverse;
        double z0; // of the free mass, mm
        bool acts;
    };
    const Case cases[] = {
        {kLinkHammer, false, 1.0, false}, // z[a] > z[b]: apart
        {kLinkHammer, false, -1.0, true},
        {kLinkHammer, true, 1.0, true}, // reversed: a is the
                                        // fixed mass
        {kLinkHammer, true, -1.0, false},
        {7, false, 1.0, false}, // an unknown type is a Hammer
        {7, false, -1.0, true},
        {200, true, 1.0, true},
        {200, true, -1.0, false},
    };
    for (const Case& c : cases) {
        auto arrays = Load(22050, SpringPair(c.type, c.z0, c.reverse), SettingsBlock{});
        arrays->step();
        const bool acted = arrays->forceAccumulator(1) != 0.0;
        EXPECT_EQ(acted, c.acts) << "type " << int(c.type) << " reverse " << c.reverse << " z0 "
                                 << c.z0;
        if (c.acts && c.z0 != 0.0) {
            EXPECT_LT(std::fabs(arrays->z(1)), std::fabs(0.001 * c.z0));
        }
        if (!c.acts) {
            EXPECT_EQ(arrays->z(1), 0.001 * c.z0);
        }
    }
}

TEST(EngineArrays, CoefficientsFollowTheSampleRate) {
    Model model = SpringPair(kLinkNorm, 0.0);
    model.masses[1].m = 50.0;
    model.links[0].damping = 200.0;
    // The link is made from 1 to 0. Reverse swaps the ends at load, so a is 0 and b is 1 below.
    model.links[0].reverse = 1;
    auto arrays = Load(48000, model, SettingsBlock{});
    // 48000 squared is 2.304e9 and m counts in 1e-9, so the factor is 1 / 115.2. The damping rate
    // below is 48000 * 200e-9 = 0.0096, and kTotal adds it to the stiffness: 0.3096.
    EXPECT_DOUBLE_EQ(arrays->invMassDt2(1), 1.0 / (2.304e9 * 50.0 * 1e-9));
    EXPECT_EQ(arrays->sampleRate(), 48000);
    const LinkCoefficients& l = arrays->link(0);
    EXPECT_EQ(l.a, 0);
    EXPECT_EQ(l.b, 1);
    EXPECT_DOUBLE_EQ(l.zRate, 48000 * 200.0 * 1e-9);
    EXPECT_DOUBLE_EQ(l.kTotal, 0.3 + 48000 * 200.0 * 1e-9);
}

// Every plan of a tiny network (its own, the layout of batches, the one the
// path prefers) on every path.
constexpr EngineKernel::TinyPlan kPlans[3] = {
    EngineKernel::TinyPlan::kAuto, EngineKernel::TinyPlan::kAlways, EngineKernel::TinyPlan::kNever};

const char* PlanName(EngineKernel::TinyPlan plan) {
    return plan == EngineKernel::TinyPlan::kAuto     ? "plan of the path"
           : plan == EngineKernel::TinyPlan::kAlways ? "tiny plan"
                                                     : "layout of batches";
}

// A random network whose Bow and Gum links take one of two curves (the
// engine shares a curve's table among its links, but never between the two
// laws, which scale it differently).
void SharedCurves(unsigned seed, int masses, int links, Model& model, SettingsBlock& settings) {
    testing::RandomModel(seed, masses, links, model, settings);
    std::mt19937 rng(seed);
    const Curve other = testing::RandomCurve(rng, true);
    for (int j = 0; j < model.links.count(); ++j)
        model.links[j].curve = j % 3 == 0 ? other : DefaultCurve();
}

// The optimised step against the plain loop: every sample and every state
// value identical to the bit, for models with every link type and with inputs,
// random networks and strings (with a few random links across them).
TEST(EngineArrays, StepGivesExactlyThePlainAlgorithm) {
    using Builder = void (*)(unsigned, int, int, Model&, SettingsBlock&);
    struct Case {
        Builder build;
        unsigned seed;
        int masses;
        int links;
        int fs;
    };
    const Builder random = testing::RandomModel, strings = testing::RandomStrings;
    const Case cases[] = {{random, 1, 3, 4, 22050},       {random, 2, 12, 40, 22050},
                          {random, 3, 60, 200, 44100},    {random, 4, 300, 1025, 11025},
                          {random, 5, 1297, 1025, 22050}, {random, 6, 8, 0, 22050},
                          {strings, 7, 40, 0, 44100},     {strings, 8, 301, 5, 44100},
                          {strings, 9, 1000, 25, 22050},  {SharedCurves, 10, 40, 120, 44100},
                          {random, 11, 16, 15, 44100},    {random, 12, 9, 7, 22050},
                          {random, 13, 5, 12, 22050},     {SharedCurves, 14, 12, 9, 44100}};
    for (const Case& c : cases) {
        Model model;
        model.masses.setParameters(20, 20, EngineArrays::kMassCapacity);
        model.links.setParameters(20, 20, EngineArrays::kLinkCapacity);
        SettingsBlock settings;
        c.build(c.seed, c.masses, c.links, model, settings);
        ASSERT_EQ(model.masses.count(), c.masses);
        // The tiny plan: at most 16 masses, 15 links and 8 link ends a mass.
        std::vector<int> ends(static_cast<std::size_t>(c.masses), 0);
        for (const Link& l : model.links) {
            ++ends[static_cast<std::size_t>(l.massA)];
            ++ends[static_cast<std::size_t>(l.massB)];
        }
        const bool tinyFits = c.masses <= 16 && c.links < 16 &&
                              (ends.empty() || *std::max_element(ends.begin(), ends.end()) <= 8);
        SimdPath paths[3];
        const int pathCount = RunnableSimdPaths(paths);
        for (int k = 0; k < 3 * pathCount; ++k) {
            SCOPED_TRACE(SimdPathName(paths[k % pathCount]));
            SCOPED_TRACE(PlanName(kPlans[k / pathCount]));
            auto arrays = Load(c.fs, model, settings);
            arrays->setSimdPath(paths[k % pathCount]);
            arrays->setTinyPlan(kPlans[k / pathCount]);
            ASSERT_EQ(arrays->simdPath(), paths[k % pathCount]);
            if (kPlans[k / pathCount] == EngineKernel::TinyPlan::kAlways)
                EXPECT_EQ(arrays->tinyPlan(), tinyFits);
            testing::reference::Engine plain(c.fs, model, settings);
            std::mt19937 rng(c.seed);
            std::uniform_int_distribution<int> sample(-32767, 32767);
            for (int n = 0; n < 3000; ++n) {
                const double inL = n < 1500 ? sample(rng) / 32767.0 : 0.0;
                const double inR = n < 1500 ? sample(rng) / 32767.0 : 0.0;
                double l1, r1, l2, r2;
                arrays->advance(inL, inR, l1, r1);
                plain.advance(inL, inR, l2, r2);
                ASSERT_TRUE(SameBits(l1, l2) && SameBits(r1, r2))
                    << "seed " << c.seed << " sample " << n << ": " << l1 << " " << l2;
            }
            for (int i = 0; i < c.masses; ++i) {
                const auto& m = plain.masses[static_cast<std::size_t>(i)];
                ASSERT_TRUE(SameBits(arrays->z(i), m.z) && SameBits(arrays->zPrev(i), m.zPrev) &&
                            SameBits(arrays->forceAccumulator(i), m.force))
                    << "seed " << c.seed << " mass " << i;
            }
        }
    }
}

// Strings as the step walks them (consecutive Norm or Energy links, each
// sharing with the one before a mass that has no other link), of every length
// about a register's four masses, both directions, and a ring: against the
// plain loop on every path, with an input on an inner mass, a mass moved from
// outside in the middle of the run, and coefficients that drive the masses
// into the displacement limits.
TEST(EngineArrays, StringsGiveExactlyThePlainAlgorithm) {
    struct Case {
        int links;
        std::uint8_t type;
        bool reversed; // every link's first mass the one nearer the string's end
        bool wild;     // coefficients that reach the limits
        bool ring;     // the last link back to mass 0
    };
    std::vector<Case> cases;
    for (int links = 3; links <= 13; ++links)
        cases.push_back({links, kLinkNorm, links % 2 == 0, false, false});
    for (int links : {4, 7, 9, 12})
        cases.push_back({links, kLinkEnergy, links % 3 == 0, false, false});
    cases.push_back({11, kLinkNorm, false, true, false});
    cases.push_back({3, kLinkNorm, false, true, false}); // too short for a chain
    cases.push_back({5, kLinkEnergy, true, true, true});
    cases.push_back({10, kLinkNorm, true, true, false});
    cases.push_back({10, kLinkNorm, false, false, true});
    cases.push_back({9, kLinkEnergy, true, false, true});
    SimdPath paths[3];
    const int pathCount = RunnableSimdPaths(paths);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.links << " links of type " << int(c.type)
                                          << (c.reversed ? ", reversed" : "")
                                          << (c.wild ? ", wild" : "") << (c.ring ? ", ring" : ""));
        Model model;
        SettingsBlock settings;
        const int masses = c.ring ? c.links : c.links + 1;
        for (int i = 0; i < masses; ++i)
            model.masses.insert(MakeMass(20.0 + 3.0 * i, (i * 7 % 5) * 0.3 - 0.6, 0.0,
                                         !c.ring && (i == 0 || i == masses - 1)));
        const bool energy = c.type == kLinkEnergy;
        for (int j = 0; j < c.links; ++j) {
            const int a = j, b = (j + 1) % masses;
            const double k = c.wild && j % 4 == 0 ? 1e300 : energy ? 0.01 : 0.3 + 0.1 * (j % 3);
            const double d = c.wild && j % 2 == 0 ? 1e300 : energy ? 1.0 : 10.0 * (j % 4);
            model.links.insert(MakeLink(c.reversed ? b : a, c.reversed ? a : b, c.type, k, d));
        }
        settings.setMarkerIndices({2, 0, 1, masses - 2, 0, 0});
        for (int k = 0; k < 3 * pathCount; ++k) {
            SCOPED_TRACE(SimdPathName(paths[k % pathCount]));
            SCOPED_TRACE(PlanName(kPlans[k / pathCount]));
            auto arrays = Load(44100, model, settings);
            arrays->setSimdPath(paths[k % pathCount]);
            arrays->setTinyPlan(kPlans[k / pathCount]);
            testing::reference::Engine plain(44100, model, settings);
            bool reachedLimit = false;
            for (int n = 0; n < 600; ++n) {
                if (n == 300) {
                    arrays->setPosition(masses / 2, 0.25, 0.2);
                    plain.masses[static_cast<std::size_t>(masses / 2)].z = 0.25;
                    plain.masses[static_cast<std::size_t>(masses / 2)].zPrev = 0.2;
                }
                const double in = n < 100 ? std::sin(n * 0.3) : 0.0;
                double l1, r1, l2, r2;
                arrays->advance(in, 0.0, l1, r1);
                plain.advance(in, 0.0, l2, r2);
                ASSERT_TRUE(SameBits(l1, l2) && SameBits(r1, r2)) << "sample " << n;
                for (const auto& m : plain.masses)
                    reachedLimit = reachedLimit || std::fabs(m.z) == 1.0e7;
            }
            EXPECT_EQ(reachedLimit, c.wild);
            for (int i = 0; i < masses; ++i) {
                const auto& m = plain.masses[static_cast<std::size_t>(i)];
                ASSERT_TRUE(SameBits(arrays->z(i), m.z) && SameBits(arrays->zPrev(i), m.zPrev) &&
                            SameBits(arrays->forceAccumulator(i), m.force))
                    << "mass " << i;
            }
        }
    }
}

TEST(EngineArrays, LoadRefusesWhatWouldReachOutsideTheTables) {
    struct Case {
        const char* what;
        int fs;
        int masses;
        int linkA;
        int linkB;
        std::array<std::int32_t, 6> io;
        LoadResult expected;
    };
    const Case cases[] = {
        {"valid", 22050, 3, 0, 2, {0, 1, 2, 2, 1, 0}, LoadResult::kOk},
        {"link beyond", 22050, 3, 0, 3, {0, 0, 0, 0, 0, 0}, LoadResult::kBadMassIndex},
        {"negative link end", 22050, 3, -1, 1, {0, 0, 0, 0, 0, 0}, LoadResult::kBadMassIndex},
        {"input beyond", 22050, 3, 0, 1, {3, 0, 0, 0, 0, 0}, LoadResult::kBadMassIndex},
        {"output negative", 22050, 3, 0, 1, {0, 0, 0, -1, 0, 0}, LoadResult::kBadMassIndex},
        {"fader beyond", 22050, 3, 0, 1, {0, 0, 0, 0, 0, 99}, LoadResult::kBadMassIndex},
        {"too many masses",
         22050,
         EngineArrays::kMassCapacity + 1,
         0,
         1,
         {},
         LoadResult::kTooManyMasses},
        {"no sample rate", 0, 3, 0, 1, {}, LoadResult::kBadSampleRate},
    };
    for (const Case& c : cases) {
        Model model;
        model.masses.setParameters(20, 20, 5000);
        for (int i = 0; i < c.masses; ++i)
            model.masses.insert(MakeMass(30.0, 1.0, 0.0));
        model.links.insert(MakeLink(c.linkA, c.linkB, kLinkNorm, 0.3, 0.0));
        SettingsBlock settings;
        settings.setMarkerIndices(c.io);
        auto arrays = EngineArrays::allocate();
        ASSERT_NE(arrays, nullptr);
        // A model loaded before must not survive a refused load.
        ASSERT_EQ(arrays->loadModel(22050, SpringPair(kLinkNorm, 1.0), SettingsBlock{}),
                  LoadResult::kOk);
        EXPECT_EQ(arrays->loadModel(c.fs, model, settings), c.expected) << c.what;
        if (c.expected != LoadResult::kOk) {
            EXPECT_EQ(arrays->massCount(), 0) << c.what;
            EXPECT_EQ(arrays->linkCount(), 0) << c.what;
            double l = 1, r = 1;
            arrays->advance(0.5, 0.5, l, r);
            EXPECT_EQ(l, 0.0);
            EXPECT_EQ(r, 0.0);
        }
    }
    Model tooManyLinks;
    tooManyLinks.links.setParameters(20, 20, 5000);
    tooManyLinks.masses.insert(MakeMass(30.0, 0.0, 0.0));
    for (int j = 0; j <= EngineArrays::kLinkCapacity; ++j)
        tooManyLinks.links.insert(MakeLink(0, 0, kLinkNorm, 0.3, 0.0));
    auto arrays = EngineArrays::allocate();
    EXPECT_EQ(arrays->loadModel(22050, tooManyLinks, SettingsBlock{}), LoadResult::kTooManyLinks);
}

TEST(EngineArrays, EmptyModelLoadsAndIsSilent) {
    SettingsBlock settings;
    settings.setMarkerIndices({0, 0, 0, 0, 0, 0});
    auto arrays = Load(22050, Model{}, settings);
    double l = 1, r = 1;
    arrays->advance(0.5, -0.5, l, r);
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(arrays->z(0), 0.0);
    arrays->setPosition(0, 1.0, 1.0); // ignored, nothing to move
    EXPECT_EQ(arrays->z(0), 0.0);
    // Markers of an empty model other than 0 name no mass and are refused
    // rather than looked up.
    for (const std::array<std::int32_t, 6> io :
         {std::array<std::int32_t, 6>{0, 0, 0, -1, 0, 0}, {0, 0, 100000, 0, 0, 0}}) {
        settings.setMarkerIndices(io);
        EXPECT_EQ(arrays->loadModel(22050, Model{}, settings), LoadResult::kBadMassIndex);
    }
}

TEST(EngineArrays, InputAndOutputMassesFollowTheMarkers) {
    // Mass 0 is input left and output left and free: the output is
    // 2 * input - previous input + the link force term, read after the step.
    Model model = SpringPair(kLinkNorm, 0.0);
    model.masses[0] = MakeMass(30.0, 0.0, 0.0);
    SettingsBlock settings;
    settings.setMarkerIndices({0, 1, 0, 1, 0, 0});
    auto arrays = Load(22050, model, settings);
    double l, r;
    arrays->advance(0.25, 0.5, l, r);
    const double inv = arrays->invMassDt2(0);
    const double force = -0.3 * (0.25 - 0.5); // zPrev differences are 0
    EXPECT_DOUBLE_EQ(l, 2 * 0.25 - 0.0 + inv * force);
    EXPECT_DOUBLE_EQ(r, 2 * 0.5 - 0.0 - inv * force);
    arrays->advance(0.125, 0.5, l, r);
    EXPECT_EQ(arrays->zPrev(0), 0.125); // the input replaced z before the step
    // Both inputs on one mass: the right one wins.
    settings.setMarkerIndices({1, 1, 1, 1, 0, 0});
    arrays = Load(22050, model, settings);
    arrays->advance(0.25, 0.5, l, r);
    EXPECT_EQ(arrays->zPrev(1), 0.5);
}

TEST(EngineArrays, QueriesOfThe3DView) {
    Model model;
    model.masses.insert(MakeMass(30.0, 100.0, 0.0));
    model.masses.insert(MakeMass(30.0, -400.0, 0.0));
    model.masses[0].x = 12;
    model.masses[1].y = -7;
    model.links.insert(MakeLink(0, 1, kLinkGum, 0.3, 0.0));
    auto arrays = Load(22050, model, SettingsBlock{});
    EXPECT_EQ(arrays->x(0), 12.0);
    EXPECT_EQ(arrays->y(1), -7.0);
    EXPECT_DOUBLE_EQ(arrays->elongation(0, 1), 0.5);
    EXPECT_DOUBLE_EQ(arrays->gumValue(0), 0.0); // default curve is 0 at 0.5 m
    arrays->setPosition(0, -0.3, -0.3);
    arrays->setPosition(1, -0.35, -0.4);
    EXPECT_DOUBLE_EQ(arrays->elongation(0, 1), 0.05);
    EXPECT_NEAR(arrays->relativeMotion(0, 1), -0.05, 1e-15);
    EXPECT_DOUBLE_EQ(arrays->gumValue(0), 1.25);
    EXPECT_EQ(arrays->z(5), 0.0); // outside the model
    // The step continues from the positions set.
    arrays->step();
    EXPECT_NE(arrays->z(0), -0.3);
}

} // namespace
} // namespace kymata
