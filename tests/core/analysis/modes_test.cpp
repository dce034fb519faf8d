// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/modes.h"
#include "core/engine/engine_arrays.h"

#include "tests/core/instrument/pitch_meter.h"
#include "tests/support/test_models.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

// Checks the mode analysis of small mass and link networks against closed forms, an independent
// eigenvalue solver and the running engine, then the helpers that turn frequencies into note names
// and back. The builders put two fixed posts at indices 0 and 1, so moving masses start at index
// 2. A test fills a model and settings, passes both to AnalyseModes with a sample rate, and
// compares the result with eigenvalues lambda = k / m that Discrete turns into Hz. Masses are
// entered in units of 1e-9, so 30 stands for 30e-9 in each formula.
constexpr double kPi = std::numbers::pi;

// A mass between two ground posts, 0 and 1, with markers on the posts.
void Posts(Model& model, SettingsBlock& settings) {
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    // Markers left on a moving mass could hold it still, as the input mass case of
    // GroundAndLinkTypes shows, and the network would lose a mode.
    settings.setMarkerIndices({0, 0, 0, 0, 0, 0});
}

// n equal masses m in a row between two posts, joined by n + 1 springs k.
void String(int n, double m, double k, Model& model, SettingsBlock& settings) {
    Posts(model, settings);
    for (int i = 0; i < n; ++i)
        model.masses.insert(MakeMass(m, i == n / 3 ? 1.0 : 0.0, 0.0));
    for (int i = 0; i <= n; ++i) {
        // Mass i of the row has index i + 2, so spring i runs from i + 1 to i + 2, except that the
        // first starts at post 0 and the last ends at post 1. For n = 40 the last spring joins 41
        // and 1.
        const int a = i == 0 ? 0 : i + 1;
        const int b = i == n ? 1 : i + 2;
        model.links.insert(MakeLink(a, b, kLinkNorm, k, 0.0));
    }
}

// A w x h grid of masses whose border links end on the posts, with masses of
// varied weight when uneven.
void Plate(int w, int h, double k, bool uneven, Model& model, SettingsBlock& settings) {
    Posts(model, settings);
    // Row by row numbering after the two posts: with w = 7, the mass at x = 3, y = 2 has index 2 +
    // 14 + 3 = 19.
    auto at = [w](int x, int y) { return 2 + y * w + x; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            model.masses.insert(MakeMass(uneven ? 20.0 + (x * 7 + y * 13) % 40 : 30.0, 0.0, 0.0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each mass links only to its right and lower neighbours, so an inner pair is joined
            // once. Past the last column or row the link ends on a post, and the two conditional
            // links below close the left and upper borders. Every mass thus has exactly four
            // links, which the closed form for the even plate relies on.
            model.links.insert(
                MakeLink(at(x, y), x + 1 < w ? at(x + 1, y) : 1, kLinkNorm, k, 10.0));
            model.links.insert(
                MakeLink(at(x, y), y + 1 < h ? at(x, y + 1) : 0, kLinkNorm, k, 10.0));
            if (x == 0) model.links.insert(MakeLink(0, at(x, y), kLinkNorm, k, 10.0));
            if (y == 0) model.links.insert(MakeLink(1, at(x, y), kLinkNorm, k, 10.0));
        }
}

// Turns eigenvalues into the frequencies of the time-stepped recurrence, where 2 cos(2 pi f / fs)
// = 2 - lambda / fs^2, rather than the continuous sqrt(lambda) / (2 pi). Sorting works on a copy,
// and since the formula rises with lambda the result is ascending too. Lambda must lie within 0 to
// 4 fs^2; beyond that acos gives NaN.
std::vector<double> Discrete(std::vector<double> lambdas, double fs) {
    std::sort(lambdas.begin(), lambdas.end());
    std::vector<double> f;
    for (double l : lambdas)
        f.push_back(fs / (2 * kPi) * std::acos(1.0 - l / (2 * fs * fs)));
    return f;
}

// The tolerance is relative, one part in 1e7, so low modes are held as tightly as high ones. A
// size mismatch ends only this helper, before the loop could index past the shorter list; the
// calling test goes on.
void ExpectSame(const std::vector<double>& expected, const std::vector<double>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-7 * expected[i]) << "mode " << i;
}

TEST(Modes, SingleSpringRingsWhereTheRecurrenceDoes) {
    Model model;
    SettingsBlock settings;
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 1.0, 0.0));
    model.links.insert(MakeLink(0, 1, kLinkNorm, 0.3, 0.0));
    const ModeAnalysis a = AnalyseModes(model, settings, 22050);
    ASSERT_EQ(a.frequenciesHz.size(), 1u);
    // Here lambda = 0.3 / 30e-9 = 1e7. The continuous formula would give 503.3 Hz, so the 0.05
    // tolerance tells the discrete pitch from it.
    EXPECT_NEAR(a.fundamentalHz, 503.7, 0.05);
    EXPECT_DOUBLE_EQ(a.fundamentalHz,
                     22050 / (2 * kPi) * std::acos(1 - 0.3 / (30e-9 * 22050.0 * 22050.0) / 2));
    EXPECT_TRUE(a.hasFreeMass);
    EXPECT_TRUE(a.hasLinearFundamental);
    EXPECT_TRUE(a.stable);
    EXPECT_EQ(a.stiffestLink, 0);
    EXPECT_EQ(a.stiffestMass, 1);

    // The engine rings exactly there.
    auto arrays = EngineArrays::allocate();
    // Runs the same model for one second of samples and listens at the moving mass. A tenth of a
    // cent at this pitch is about 0.03 Hz.
    ASSERT_EQ(arrays->loadModel(22050, model, settings), LoadResult::kOk);
    std::vector<double> out;
    for (int i = 0; i < 22050; ++i) {
        arrays->step();
        out.push_back(arrays->z(1));
    }
    const double heard = testing::PeakFrequency(out, 22050, 500.0);
    EXPECT_NEAR(testing::CentsBetween(heard, a.fundamentalHz), 0.0, 0.1);
}

TEST(Modes, StringMatchesItsClosedForm) {
    Model model;
    SettingsBlock settings;
    const int n = 40;
    const double m = 30.0, k = 0.3, fs = 48000;
    String(n, m, k, model, settings);
    std::vector<double> lambdas;
    for (int p = 1; p <= n; ++p) {
        // The angle stays below pi / 2 for p up to n, so lambdas grow with p and back() is the
        // largest. For p = 1 the sine is about 0.0383 and lambda about 58700, a fundamental near
        // 38.6 Hz.
        const double s = std::sin(p * kPi / (2.0 * (n + 1)));
        lambdas.push_back(4 * k / (m * 1e-9) * s * s);
    }
    const ModeAnalysis a = AnalyseModes(model, settings, fs);
    ExpectSame(Discrete(lambdas, fs), a.frequenciesHz);
    EXPECT_DOUBLE_EQ(a.fundamentalHz, a.frequenciesHz.front());
    EXPECT_NEAR(a.lambdaMax, lambdas.back(), 1e-9 * lambdas.back());
}

// Uneven masses against an independent solver of K x = lambda M x (Cholesky of
// M, not the mass-normalised form), and an even plate against its closed form.
TEST(Modes, PlateMatchesAGeneralisedEigenSolve) {
    for (bool uneven : {false, true}) {
        SCOPED_TRACE(uneven ? "uneven" : "even");
        Model model;
        SettingsBlock settings;
        const int w = 7, h = 5;
        const double k = 0.2, fs = 44100;
        Plate(w, h, k, uneven, model, settings);
        const int n = w * h;
        // K and M cover the moving masses only, so indices shift down by 2 and a post becomes
        // negative. A link to a post therefore adds stiffness to one diagonal entry and couples
        // nothing, while a link between two moving masses also fills the two symmetric
        // off-diagonal entries.
        Eigen::MatrixXd K = Eigen::MatrixXd::Zero(n, n), M = Eigen::MatrixXd::Zero(n, n);
        for (int i = 0; i < n; ++i)
            M(i, i) = model.masses[i + 2].m * 1e-9;
        for (const Link& l : model.links) {
            const int a = l.massA - 2, b = l.massB - 2;
            if (a >= 0) K(a, a) += l.stiffness;
            if (b >= 0) K(b, b) += l.stiffness;
            if (a >= 0 && b >= 0) {
                K(a, b) -= l.stiffness;
                K(b, a) -= l.stiffness;
            }
        }
        Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(K, M,
                                                                         Eigen::EigenvaluesOnly);
        std::vector<double> lambdas(solver.eigenvalues().data(), solver.eigenvalues().data() + n);
        // With equal masses the solver itself is checked first, against the sum of a horizontal
        // and a vertical string term, before its values serve as the reference for AnalyseModes.
        if (!uneven) {
            std::vector<double> closed;
            for (int p = 1; p <= w; ++p)
                for (int q = 1; q <= h; ++q) {
                    const double sp = std::sin(p * kPi / (2.0 * (w + 1)));
                    const double sq = std::sin(q * kPi / (2.0 * (h + 1)));
                    closed.push_back(4 * k / 30e-9 * (sp * sp + sq * sq));
                }
            ExpectSame(Discrete(closed, fs), Discrete(lambdas, fs));
        }
        const ModeAnalysis a = AnalyseModes(model, settings, fs);
        ExpectSame(Discrete(lambdas, fs), a.frequenciesHz);
        EXPECT_TRUE(a.stable);
    }
}

// Which masses move and what each link type adds to the linear network.
TEST(Modes, GroundAndLinkTypes) {
    struct Case {
        const char* name;
        std::uint8_t type;
        bool fixed, zeroMass, input;
        double expectedK; // the linear stiffness the single link should act with
    };
    // The gum link is expected to act with the 2 N/m of this curve at rest, not with the 0.3 that
    // every case passes as stiffness.
    Curve gum = DefaultCurve();
    gum.points[3] = {0, 40}; // 2 N/m at rest
    const Case cases[] = {
        {"norm", kLinkNorm, false, false, false, 0.3},
        {"gum at rest", kLinkGum, false, false, false, 2.0},
        {"bow adds none", kLinkBow, false, false, false, 0.0},
        {"hammer adds none", kLinkHammer, false, false, false, 0.0},
        {"fixed mass", kLinkNorm, true, false, false, 0.0},
        {"weightless mass", kLinkNorm, false, true, false, 0.0},
        {"input mass", kLinkNorm, false, false, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        SettingsBlock settings;
        model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
        model.masses.insert(MakeMass(c.zeroMass ? 0.0 : 30.0, 0.0, 0.0, c.fixed));
        model.links.insert(MakeLink(0, 1, c.type, 0.3, 100.0, false, gum));
        // The second marker decides which mass is the input mass. Set to 1 it holds the only other
        // mass still, just as fixing it or giving it no weight does.
        settings.setMarkerIndices({0, c.input ? 1 : 0, 0, 0, 0, 0});
        const ModeAnalysis a = AnalyseModes(model, settings, 22050);
        EXPECT_EQ(a.hasFreeMass, !c.fixed && !c.zeroMass && !c.input);
        // Bow and hammer cases still have a free mass but no linear stiffness, so the two flags
        // differ there and the fundamental is exactly 0.
        EXPECT_EQ(a.hasLinearFundamental, c.expectedK > 0);
        if (c.expectedK > 0) {
            EXPECT_NEAR(a.fundamentalLambda, c.expectedK / 30e-9, 1e-6 * c.expectedK / 30e-9);
        } else {
            EXPECT_EQ(a.fundamentalHz, 0.0);
        }
    }
}

// An energy link counts as negative stiffness, whichever way round its ends are given: 0.5 - 0.2 =
// 0.3, so lambda is 0.3 / 30e-9 = 1e7.
TEST(Modes, EnergyLinkPushesAgainstASpring) {
    Model model;
    SettingsBlock settings;
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 0.0, 0.0));
    model.links.insert(MakeLink(0, 1, kLinkNorm, 0.5, 0.0));
    model.links.insert(MakeLink(1, 0, kLinkEnergy, 0.2, 0.0));
    const ModeAnalysis a = AnalyseModes(model, settings, 22050);
    EXPECT_NEAR(a.fundamentalLambda, 0.3 / 30e-9, 1e-3);
}

TEST(Modes, FreeFloatingGroupHasNoPitchButItsInnerModes) {
    Model model;
    SettingsBlock settings;
    // The first two markers go to the fixed mass 2, so that neither mass of the floating pair is
    // held as the input mass.
    settings.setMarkerIndices({2, 2, 0, 0, 0, 0});
    model.masses.insert(MakeMass(30.0, 0.0, 0.0));
    model.masses.insert(MakeMass(30.0, 0.0, 0.0));
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 0.0, 0.0)); // alone: no mode
    model.links.insert(MakeLink(0, 1, kLinkNorm, 0.3, 0.0));
    const ModeAnalysis a = AnalyseModes(model, settings, 22050);
    ASSERT_EQ(a.frequenciesHz.size(), 1u); // the two masses against each other
    // Two equal masses swinging against each other give k (1/m + 1/m) = 2e7. Their common drift
    // has lambda 0 and is not listed as a mode.
    EXPECT_NEAR(a.fundamentalLambda, 2 * 0.3 / 30e-9, 1e-3);

    Model lone;
    lone.masses.insert(MakeMass(30.0, 0.0, 0.0));
    const ModeAnalysis b = AnalyseModes(lone, SettingsBlock{}, 22050);
    EXPECT_TRUE(b.hasFreeMass == false); // the only mass is the input mass
    EXPECT_FALSE(b.hasLinearFundamental);
    EXPECT_EQ(b.stiffestLink, -1);
    EXPECT_TRUE(b.stable);
}

// The light mass on the stiff link gives lambda of about 20 / 1e-11 = 2e12, a thousand times the
// limit 4 fs^2 of about 1.94e9. Beyond the limit the top frequency is reported as fs / 2, and the
// lowest stable rate, sqrt(lambda) / 2, is about 707 kHz. The last check uses a rate 0.1 percent
// higher, since rounding could tip the result at the bound itself.
TEST(Modes, StabilityLimitAndTheStiffestElements) {
    Model model;
    SettingsBlock settings;
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 0.0, 0.0));
    model.masses.insert(MakeMass(0.01, 0.0, 0.0)); // light and stiff
    model.links.insert(MakeLink(0, 1, kLinkNorm, 0.3, 0.0));
    model.links.insert(MakeLink(1, 2, kLinkNorm, 20.0, 0.0));
    const double fs = 22050;
    const ModeAnalysis a = AnalyseModes(model, settings, fs);
    EXPECT_FALSE(a.stable);
    EXPECT_GE(a.lambdaMax / (fs * fs), 4.0);
    EXPECT_DOUBLE_EQ(a.frequenciesHz.back(), fs / 2);
    EXPECT_EQ(a.stiffestLink, 1);
    EXPECT_EQ(a.stiffestMass, 2);
    EXPECT_NEAR(a.minStableSampleRate, std::sqrt(a.lambdaMax) / 2, 1e-9);
    // Just above the bound the same network is stable.
    EXPECT_TRUE(AnalyseModes(model, settings, a.minStableSampleRate * 1.001).stable);
}

// Note -1 must round its octave down, giving B-2; plain integer division would truncate to B-1.
// Note 57 lies an octave under 69, so a 432 Hz reference gives 216.
TEST(Notes, NamesFrequenciesAndCents) {
    struct Case {
        int note;
        const char* name;
    } const names[] = {{60, "C4"}, {69, "A4"},  {70, "A#4"}, {35, "B1"},
                       {0, "C-1"}, {127, "G9"}, {-1, "B-2"}};
    for (const auto& c : names)
        EXPECT_EQ(NoteName(c.note), c.name);
    EXPECT_DOUBLE_EQ(NoteFrequency(69), 440.0);
    EXPECT_DOUBLE_EQ(NoteFrequency(57, 432.0), 216.0);
    EXPECT_NEAR(NoteFrequency(60), 261.6256, 1e-4);

    // B1 is 61.735 Hz, and 1200 log2(62.17 / 61.735) is about 12.14 cents. The text form rounds to
    // whole cents and keeps a sign even at zero.
    const NoteDeviation d = NearestNote(62.17);
    EXPECT_EQ(d.note, 35);
    EXPECT_NEAR(d.cents, 12.14, 0.01);
    EXPECT_EQ(NoteWithCents(62.17), "B1 +12 cents");
    EXPECT_EQ(NoteWithCents(438.0), "A4 -8 cents");
    EXPECT_EQ(NoteWithCents(440.0), "A4 +0 cents");
}

TEST(Notes, ParseNumbersAndNames) {
    struct Case {
        const char* text;
        int note; // -1: refused
    } const cases[] = {{"60", 60},  {"0", 0},    {"127", 127}, {"128", -1}, {"C4", 60},
                       {"a4", 69},  {"A#3", 58}, {"Bb2", 46},  {"C-1", 0},  {"G9", 127},
                       {"G#9", -1}, {"H4", -1},  {"C", -1},    {"", -1},    {"60x", -1}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a parse that reports success without storing a
        // note fails. G#9 would be 128, one past the top, and is refused like the number 128.
        int note = -7;
        EXPECT_EQ(ParseNote(c.text, note), c.note >= 0) << c.text;
        if (c.note >= 0) {
            EXPECT_EQ(note, c.note) << c.text;
        }
    }
}

} // namespace
} // namespace kymata
