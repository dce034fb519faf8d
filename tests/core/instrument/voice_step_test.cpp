// SPDX-License-Identifier: GPL-3.0-or-later
// A voice stepped alone is the engine at the voice's rate; four voices stepped
// together in lanes are each that voice, bit for bit.
#include "core/engine/engine_arrays.h"
#include "core/instrument/lane_block.h"
#include "core/instrument/scalar_voice.h"

#include "tests/core/instrument/test_instruments.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A small network where every link is of one type (7 is a type the program does
// not know), with random curves, both reverse settings and a self link.
void OneTypeModel(std::uint8_t type, unsigned seed, Model& model, SettingsBlock& settings) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    for (int i = 1; i < 9; ++i)
        model.masses.insert(
            MakeMass(20.0 + 60.0 * unit(rng), 4.0 * unit(rng) - 2.0, 0.2 * unit(rng) - 0.1));
    for (int i = 0; i < 8; ++i)
        model.links.insert(MakeLink(i, i + 1, type, 0.1 + unit(rng), 400.0 * unit(rng), i % 2 == 1,
                                    testing::RandomCurve(rng, i % 3 != 0)));
    model.links.insert(MakeLink(3, 7, type, 0.3, 50.0, false, testing::RandomCurve(rng, true)));
    model.links.insert(MakeLink(5, 5, type, 0.3, 50.0));
    // Bow reads the velocity: drive the network so it moves fast enough.
    model.links.insert(MakeLink(0, 4, kLinkNorm, 0.2, 10.0));
    settings.setMarkerIndices({2, 6, 4, 8, 3, 5});
}

// Strings of one spring law as the lane step walks them: posts 0 and 1, a
// forward stretch, a reversed one (each link's second mass is the one before's
// first) meeting it at mass 11, a hammer on mass 7 that splits the first; the
// inputs, outputs and faders on inner masses.
void StringsModel(std::uint8_t law, Model& model, SettingsBlock& settings) {
    std::mt19937 rng(law);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    for (int i = 2; i < 22; ++i)
        model.masses.insert(
            MakeMass(20.0 + 60.0 * unit(rng), 2.0 * unit(rng) - 1.0, 0.1 * unit(rng) - 0.05));
    const bool energy = law == kLinkEnergy;
    auto spring = [&](int a, int b, bool reverse) {
        model.links.insert(MakeLink(a, b, law, energy ? 0.01 : 0.1 + unit(rng),
                                    energy ? 1.0 : 200.0 * unit(rng), reverse));
    };
    spring(0, 2, false);
    for (int i = 2; i < 11; ++i)
        spring(i, i + 1, false);
    for (int i = 11; i < 21; ++i)
        spring(i, i + 1, true);
    spring(21, 1, false);
    model.links.insert(MakeLink(7, 0, kLinkHammer, 0.5, 10.0));
    settings.setMarkerIndices({3, 15, 4, 18, 5, 16});
}

// A string that leaves the limits at once: huge stiffness and damping drive
// its masses to +-1.0e7 and, where infinite forces meet, to not-a-number.
void WildStringModel(Model& model, SettingsBlock& settings) {
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    for (int i = 1; i < 11; ++i)
        model.masses.insert(MakeMass(30.0, i % 3 == 0 ? 1.0 : -0.5, 0.0));
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    for (int i = 0; i < 11; ++i)
        model.links.insert(
            MakeLink(i, i + 1, kLinkNorm, i % 4 == 0 ? 1e300 : 3.0, i % 2 == 0 ? 1e300 : 10.0));
    settings.setMarkerIndices({0, 0, 4, 7, 5, 6});
}

// A closed string: the chain starts and ends at mass 0.
void RingModel(Model& model, SettingsBlock& settings) {
    for (int i = 0; i < 10; ++i)
        model.masses.insert(MakeMass(30.0 + i, i == 4 ? 1.0 : 0.0, i == 0 ? 0.1 : 0.0));
    for (int i = 0; i < 10; ++i)
        model.links.insert(MakeLink(i, (i + 1) % 10, kLinkNorm, 0.3, 20.0));
    settings.setMarkerIndices({0, 2, 5, 0, 7, 3});
}

TEST(ScalarVoice, AtTheEngineRateIsTheEngine) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Model model;
        SettingsBlock settings;
        testing::RandomModel(seed, 60, 120, model, settings);
        VoiceNetwork net;
        ASSERT_EQ(net.build(model, settings), LoadResult::kOk);
        auto arrays = EngineArrays::allocate();
        ASSERT_EQ(arrays->loadModel(44100, model, settings), LoadResult::kOk);
        auto voice = std::make_unique<ScalarVoice>();
        voice->start(net, 44100.0, 1.0);
        VoiceInput silence;
        for (int n = 0; n < 2000; ++n) {
            double l, r, vl, vr;
            arrays->advance(0.0, 0.0, l, r);
            voice->run(1, silence, &vl, &vr);
            ASSERT_TRUE(SameBits(l, vl) && SameBits(r, vr)) << "sample " << n;
        }
        for (int i = 0; i < model.masses.count(); ++i) {
            EXPECT_TRUE(SameBits(arrays->z(i), voice->z(i))) << "mass " << i;
            EXPECT_TRUE(SameBits(arrays->zPrev(i), voice->zPrev(i))) << "mass " << i;
        }
    }
}

// Every lane of a block (four or eight) at different rates, gains, inputs
// (ending inside a run, or none) and fader moves, run in blocks of several
// sizes, against voices stepped alone sample by sample.
void ExpectEveryLaneAlone(LaneBlock::Kernel kernel, int lanes, const VoiceNetwork& net, int fader) {
    // An input signal that lanes start reading at different places.
    std::vector<std::int16_t> frames;
    for (int n = 0; n < 500; ++n) {
        frames.push_back(static_cast<std::int16_t>((n * 977) % 20000 - 10000));
        frames.push_back(static_cast<std::int16_t>((n * 541) % 16000 - 8000));
    }
    const double rates[8] = {48000.0,        31234.5, 70001.25, 48000.0 / 1.5,
                             44100.0 * 1.25, 22050.0, 96000.0,  48000.0 * 0.75};
    const double gains[8] = {1.0, 0.5, 100.0 / 127.0, 0.01, 0.3, 1.0, 64.0 / 127.0, 0.9};
    auto block = std::make_unique<LaneBlock>(kernel, lanes);
    ASSERT_EQ(block->simdPath(), kernel);
    ASSERT_EQ(block->lanes(), lanes);
    block->setNetwork(&net);
    std::vector<std::unique_ptr<ScalarVoice>> alone;
    VoiceInput laneInput[8], aloneInput[8];
    for (int l = 0; l < lanes; ++l) {
        block->startLane(l, rates[l], gains[l]);
        alone.push_back(std::make_unique<ScalarVoice>());
        alone[static_cast<std::size_t>(l)]->start(net, rates[l], gains[l]);
        laneInput[l] = {frames.data(), l % 4 == 3 ? 0 : 500, 100 * (l % 4) + 7 * (l / 4)};
        aloneInput[l] = laneInput[l];
    }
    const int sizes[] = {1, 37, 256, 5, 120};
    int n = 0;
    for (int k = 0; n < 3000; ++k) {
        if (n == 1000) {
            block->setLanePosition(1, fader, 0.24);
            alone[1]->setPosition(fader, 0.24);
            block->setLaneRate(2, 50000.0);
            alone[2]->setRate(50000.0);
            block->setLanePosition(lanes - 1, fader, -0.1);
            alone[static_cast<std::size_t>(lanes - 1)]->setPosition(fader, -0.1);
        }
        // Blocks end at sample 1000, where the fader and the rate change.
        const int end = n < 1000 ? 1000 : 3000;
        const int size = std::min(sizes[k % 5], end - n);
        const std::size_t width = static_cast<std::size_t>(lanes);
        std::vector<double> ll(width * static_cast<std::size_t>(size)), lr(ll.size());
        block->run(size, laneInput, ll.data(), lr.data());
        for (int f = 0; f < size; ++f, ++n)
            for (int l = 0; l < lanes; ++l) {
                double vl, vr;
                alone[static_cast<std::size_t>(l)]->run(1, aloneInput[l], &vl, &vr);
                const std::size_t at =
                    width * static_cast<std::size_t>(f) + static_cast<std::size_t>(l);
                ASSERT_TRUE(SameBits(ll[at], vl) && SameBits(lr[at], vr))
                    << "lane " << l << " sample " << n;
            }
    }
    for (int l = 0; l < lanes; ++l) {
        EXPECT_EQ(laneInput[l].position, aloneInput[l].position);
        for (int i = 0; i < net.massCount(); ++i) {
            ASSERT_TRUE(SameBits(block->z(l, i), alone[static_cast<std::size_t>(l)]->z(i)));
            ASSERT_TRUE(SameBits(block->zPrev(l, i), alone[static_cast<std::size_t>(l)]->zPrev(i)));
        }
    }
}

// Every link type, a mixed network and strings, on every path the processor
// runs, four lanes and eight.
TEST(LaneBlock, EveryLaneIsTheVoiceSteppedAlone) {
    struct Case {
        const char* name;
        int type;    // -1: made by make
        bool chains; // the step walks strings of it as chains
        void (*make)(Model&, SettingsBlock&);
    } const cases[] = {
        {"norm", kLinkNorm, false, nullptr},
        {"hammer", kLinkHammer, false, nullptr},
        {"bow", kLinkBow, false, nullptr},
        {"energy", kLinkEnergy, false, nullptr},
        {"gum", kLinkGum, false, nullptr},
        {"unknown", 7, false, nullptr},
        {"mixed", -1, false,
         [](Model& m, SettingsBlock& s) { testing::RandomModel(7, 80, 200, m, s); }},
        {"random strings", -1, true,
         [](Model& m, SettingsBlock& s) { testing::RandomStrings(5, 90, 12, m, s); }},
        {"norm strings", -1, true,
         [](Model& m, SettingsBlock& s) { StringsModel(kLinkNorm, m, s); }},
        {"energy strings", -1, true,
         [](Model& m, SettingsBlock& s) { StringsModel(kLinkEnergy, m, s); }},
        {"plucked string", -1, true,
         [](Model& m, SettingsBlock& s) { testing::PluckedString(40, m, s); }},
        {"ring", -1, true, RingModel},
        {"string beyond the limits", -1, true, WildStringModel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        SettingsBlock settings;
        if (c.make != nullptr)
            c.make(model, settings);
        else
            OneTypeModel(static_cast<std::uint8_t>(c.type), 11, model, settings);
        VoiceNetwork net;
        ASSERT_EQ(net.build(model, settings), LoadResult::kOk);
        ASSERT_EQ(!net.lanePlan().chains().empty(), c.chains);
        SimdPath paths[3];
        const int pathCount = RunnableSimdPaths(paths);
        for (int k = 0; k < pathCount; ++k)
            for (int lanes : {LaneBlock::kLanes, LaneBlock::kMaxLanes}) {
                SCOPED_TRACE(::testing::Message()
                             << SimdPathName(paths[k]) << ", " << lanes << " lanes");
                ExpectEveryLaneAlone(paths[k], lanes, net, settings.faderLeft);
            }
    }
}

} // namespace
} // namespace kymata
