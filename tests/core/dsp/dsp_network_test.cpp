// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated board's network steps through the engine's kernel, on the
// coefficients as the board received them: its output must be exactly that
// of the board's own plain loop, and its curve lookup exactly that of the
// lookup that divides.
#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_network.h"
#include "tests/support/reference_dsp_network.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace kymata {
namespace {

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A table from random words (any 24-bit value, -0 included) or from a curve.
DspCurveTable Table(const std::vector<std::uint32_t>& words) {
    DspCurveTable t;
    for (std::size_t i = 0; i < t.entries.size(); ++i)
        t.entries[i] = FromDspFraction(words[i]);
    return t;
}

DspCurveTable RandomTable(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> word(0, 0xFFFFFF);
    std::vector<std::uint32_t> words(kCurveTableSize);
    for (std::uint32_t& w : words)
        w = rng() % 7 == 0 ? 0xFFFFFF : word(rng);
    return Table(words);
}

TEST(DspCurveTable, LooksUpExactlyAsTheLookupThatDivides) {
    const DspCurveTable tables[] = {RandomTable(1), Table(CurveTableStream(DefaultCurve()))};
    std::mt19937 rng(2);
    std::vector<double> velocities, elongations;
    // Everywhere, at and beside the table's grid points (x = -100 + 0.04 k,
    // x = v / 10 for Bow and 100 d for Gum), at the ends and beyond them.
    std::uniform_real_distribution<double> v(-1100.0, 1100.0), d(-1.2, 1.2), tiny(-1e-12, 1e-12);
    for (int i = 0; i < 200000; ++i) {
        velocities.push_back(v(rng));
        elongations.push_back(d(rng));
    }
    for (int k = 0; k <= kCurveTableSize; k += 7) {
        const double x = -100.0 + 0.04 * k;
        for (int ulps = -2; ulps <= 2; ++ulps) {
            double bow = 10.0 * x, gum = x / 100.0;
            for (int u = 0; u < std::abs(ulps); ++u) {
                bow = std::nextafter(bow, ulps > 0 ? 2000.0 : -2000.0);
                gum = std::nextafter(gum, ulps > 0 ? 2.0 : -2.0);
            }
            velocities.push_back(bow);
            elongations.push_back(gum);
        }
    }
    for (int i = 0; i < 1000; ++i) {
        velocities.push_back(tiny(rng));
        elongations.push_back(tiny(rng));
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double special :
         {0.0, -0.0, 1000.0, -1000.0, 999.9999999999999, -999.9999999999999, 1.0, -1.0, inf, -inf,
          nan, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::min()}) {
        velocities.push_back(special);
        elongations.push_back(special);
    }
    for (const DspCurveTable& t : tables) {
        for (double x : velocities)
            ASSERT_TRUE(SameBits(t.bow(x), testing::reference::PlainTableBow(t, x)))
                << "Bow at " << x;
        for (double x : elongations)
            ASSERT_TRUE(SameBits(t.gum(x), testing::reference::PlainTableGum(t, x)))
                << "Gum at " << x;
    }
}

struct NetworkCase {
    const char* name;
    void (*build)(Model&, SettingsBlock&);
    double fs;
};

void Largest(Model& model, SettingsBlock& settings) {
    testing::LargestModel(model, settings);
}

void Random(Model& model, SettingsBlock& settings) {
    model.masses.setParameters(20, 20, DspNetwork::kMassCapacity);
    model.links.setParameters(20, 20, DspNetwork::kLinkCapacity);
    testing::RandomModel(11, 400, 1025, model, settings);
}

void Strings(Model& model, SettingsBlock& settings) {
    model.masses.setParameters(20, 20, DspNetwork::kMassCapacity);
    model.links.setParameters(20, 20, DspNetwork::kLinkCapacity);
    testing::RandomStrings(12, 600, 30, model, settings);
}

class DspNetworkSteps : public ::testing::TestWithParam<NetworkCase> {};

// The whole network after every sample, against the plain loop on the same
// words, with the converter input driving the input masses for a while.
TEST_P(DspNetworkSteps, ExactlyAsThePlainLoop) {
    const NetworkCase& c = GetParam();
    Model model;
    SettingsBlock settings;
    c.build(model, settings);
    const std::vector<std::uint32_t> words = ModelStream(model, settings, c.fs);
    std::unique_ptr<DspNetwork> net(DspNetwork::fromStream(words, c.fs));
    ASSERT_NE(net, nullptr);
    testing::reference::PlainDspNetwork plain(words, c.fs);
    ASSERT_TRUE(plain.valid);
    const DspCurveTable tables[] = {Table(CurveTableStream(settings.defaultCurve)), RandomTable(3)};
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> input(-0.5, 0.5);
    for (int n = 0; n < 3000; ++n) {
        const DspCurveTable& table = tables[(n / 500) % 2];
        const double inL = n < 1500 ? input(rng) : 0.0, inR = n < 1500 ? input(rng) : 0.0;
        double l1, r1, l2, r2;
        net->advance(inL, inR, table, l1, r1);
        plain.advance(inL, inR, table, l2, r2);
        ASSERT_TRUE(SameBits(l1, l2) && SameBits(r1, r2))
            << "sample " << n << ": " << l1 << " " << l2;
    }
    ASSERT_EQ(net->massCount(), static_cast<int>(plain.z.size()));
    for (int i = 0; i < net->massCount(); ++i)
        ASSERT_TRUE(SameBits(net->z(i), plain.z[static_cast<std::size_t>(i)])) << "mass " << i;
}

INSTANTIATE_TEST_SUITE_P(Models, DspNetworkSteps,
                         ::testing::Values(NetworkCase{"Largest48k", Largest, 48000.0},
                                           NetworkCase{"Random24k", Random, 24000.0},
                                           NetworkCase{"Strings6k", Strings, 6000.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Words that name no mass make their link or marker inactive, as before.
TEST(DspNetwork, IndicesThatNameNoMassAreInactiveAsInThePlainLoop) {
    Model model;
    SettingsBlock settings;
    testing::RandomModel(13, 30, 60, model, settings);
    std::vector<std::uint32_t> words = ModelStream(model, settings, 12000.0);
    words[0] = 0xFFFFFF; // input left: -1
    words[3] = 30;       // output right: one past the last mass
    const std::size_t links = 8 + 4 * 30;
    words[links] = 0xFFFFFE;   // first link's a: -2
    words[links + 5 + 1] = 31; // second link's b
    std::unique_ptr<DspNetwork> net(DspNetwork::fromStream(words, 12000.0));
    ASSERT_NE(net, nullptr);
    testing::reference::PlainDspNetwork plain(words, 12000.0);
    const DspCurveTable table = RandomTable(5);
    for (int n = 0; n < 500; ++n) {
        double l1, r1, l2, r2;
        net->advance(0.25, -0.25, table, l1, r1);
        plain.advance(0.25, -0.25, table, l2, r2);
        ASSERT_TRUE(SameBits(l1, l2) && SameBits(r1, r2)) << "sample " << n;
        ASSERT_EQ(r1, 0.0);
    }
}

} // namespace
} // namespace kymata
