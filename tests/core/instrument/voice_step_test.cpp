// A voice stepped alone is the engine at the voice's rate; four voices stepped
// together in lanes are each that voice, bit for bit.
#include "core/engine/engine_arrays.h"
#include "core/instrument/lane_block.h"
#include "core/instrument/scalar_voice.h"

#include "tests/support/test_models.h"

#include <gtest/gtest.h>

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
    settings.SetMarkerIndices({2, 6, 4, 8, 3, 5});
}

TEST(ScalarVoice, AtTheEngineRateIsTheEngine) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Model model;
        SettingsBlock settings;
        testing::RandomModel(seed, 60, 120, model, settings);
        VoiceNetwork net;
        ASSERT_EQ(net.Build(model, settings), LoadResult::kOk);
        auto arrays = EngineArrays::Allocate();
        ASSERT_EQ(arrays->LoadModel(44100, model, settings), LoadResult::kOk);
        auto voice = std::make_unique<ScalarVoice>();
        voice->Start(net, 44100.0, 1.0);
        VoiceInput silence;
        for (int n = 0; n < 2000; ++n) {
            double l, r, vl, vr;
            arrays->Advance(0.0, 0.0, l, r);
            voice->Run(1, silence, &vl, &vr);
            ASSERT_TRUE(SameBits(l, vl) && SameBits(r, vr)) << "sample " << n;
        }
        for (int i = 0; i < model.masses.count(); ++i) {
            EXPECT_TRUE(SameBits(arrays->z(i), voice->z(i))) << "mass " << i;
            EXPECT_TRUE(SameBits(arrays->zPrev(i), voice->zPrev(i))) << "mass " << i;
        }
    }
}

// Four lanes at different rates, gains, inputs and fader moves against four
// voices stepped alone, for every link type and a mixed network.
TEST(LaneBlock, EveryLaneIsTheVoiceSteppedAlone) {
    struct Case {
        const char* name;
        int type; // -1: a random network of every type
    } const cases[] = {
        {"norm", kLinkNorm}, {"hammer", kLinkHammer}, {"bow", kLinkBow}, {"energy", kLinkEnergy},
        {"gum", kLinkGum},   {"unknown", 7},          {"mixed", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        SettingsBlock settings;
        if (c.type < 0)
            testing::RandomModel(7, 80, 200, model, settings);
        else
            OneTypeModel(static_cast<std::uint8_t>(c.type), 11, model, settings);
        VoiceNetwork net;
        ASSERT_EQ(net.Build(model, settings), LoadResult::kOk);

        // An input signal that lanes start reading at different places.
        std::vector<std::int16_t> frames;
        for (int n = 0; n < 500; ++n) {
            frames.push_back(static_cast<std::int16_t>((n * 977) % 20000 - 10000));
            frames.push_back(static_cast<std::int16_t>((n * 541) % 16000 - 8000));
        }
        const double rates[4] = {48000.0, 31234.5, 70001.25, 48000.0 / 1.5};
        const double gains[4] = {1.0, 0.5, 100.0 / 127.0, 0.01};
        auto block = std::make_unique<LaneBlock>();
        block->SetNetwork(&net);
        std::vector<std::unique_ptr<ScalarVoice>> alone;
        VoiceInput laneInput[4], aloneInput[4];
        for (int l = 0; l < 4; ++l) {
            block->StartLane(l, rates[l], gains[l]);
            alone.push_back(std::make_unique<ScalarVoice>());
            alone[static_cast<std::size_t>(l)]->Start(net, rates[l], gains[l]);
            laneInput[l] = {frames.data(), l == 3 ? 0 : 500, 100 * l};
            aloneInput[l] = laneInput[l];
        }
        const int fader = settings.faderLeft;
        for (int n = 0; n < 3000; ++n) {
            if (n == 1000) {
                block->SetLanePosition(1, fader, 0.24);
                alone[1]->SetPosition(fader, 0.24);
                block->SetLaneRate(2, 50000.0);
                alone[2]->SetRate(50000.0);
            }
            double ll[4], lr[4];
            block->Run(1, laneInput, ll, lr);
            for (int l = 0; l < 4; ++l) {
                double vl, vr;
                alone[static_cast<std::size_t>(l)]->Run(1, aloneInput[l], &vl, &vr);
                ASSERT_TRUE(SameBits(ll[l], vl) && SameBits(lr[l], vr))
                    << "lane " << l << " sample " << n;
            }
        }
        for (int l = 0; l < 4; ++l)
            for (int i = 0; i < model.masses.count(); ++i) {
                ASSERT_TRUE(SameBits(block->z(l, i), alone[static_cast<std::size_t>(l)]->z(i)));
                ASSERT_TRUE(
                    SameBits(block->zPrev(l, i), alone[static_cast<std::size_t>(l)]->zPrev(i)));
            }
    }
}

} // namespace
} // namespace kymata
