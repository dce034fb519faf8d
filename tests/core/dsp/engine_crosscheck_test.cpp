// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated DSP program runs the downloaded model with the recurrence of
// the software engine; only the 24-bit coefficients set them apart.
#include "core/engine/engine_arrays.h"
#include "tests/core/dsp/dsp_test_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kymata {
namespace {

struct CrossCase {
    const char* name;
    int extraType; // link type of the extra link in the middle of the string
    double z0;     // mm, of the plucked mass
};

// A string of ten free masses between two fixed ends, plucked near one end,
// with one link of the case's type in the middle and a Hammer against a
// fixed stop.
void String(const CrossCase& c, Model* model, SettingsBlock* settings) {
    model->masses.insert(NewMass(0, 0, true));
    for (int i = 1; i <= 10; ++i) {
        Mass m = NewMass(20 * i, 0, false);
        m.m = 20.0 + 3.0 * i;
        if (i == 3) m.z0 = c.z0;
        model->masses.insert(m);
    }
    model->masses.insert(NewMass(220, 0, true));
    Curve curve = DefaultCurve();
    for (int i = 0; i < 11; ++i) {
        Link l = NewLink(i, i + 1, curve);
        l.stiffness = 0.2 + 0.01 * i;
        l.damping = 20.0 * i;
        if (i == 5) {
            l.linkType = static_cast<std::uint8_t>(c.extraType);
            // An Energy link feeds the string; kept weak so it grows slowly.
            if (c.extraType == kLinkEnergy) l.stiffness = 0.02, l.damping = 10.0;
        }
        if (i == 8) l.reverse = 1;
        model->links.insert(l);
    }
    Link stop = NewLink(4, 11, curve);
    stop.linkType = kLinkHammer;
    stop.stiffness = 0.5;
    model->links.insert(stop);
    settings->inputLeft = 0;
    settings->inputRight = 11;
    settings->outputLeft = 5;
    settings->outputRight = 8;
}

class CrossCheck : public ::testing::TestWithParam<CrossCase> {};

TEST_P(CrossCheck, DspFollowsTheEngine) {
    const CrossCase& c = GetParam();
    Model model;
    SettingsBlock settings; // 24 kHz, 0 dB, centre
    String(c, &model, &settings);

    std::unique_ptr<EngineArrays> engine = EngineArrays::allocate();
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->loadModel(24000, model, settings), LoadResult::kOk);
    testing::DspRig rig;
    rig.download(model, settings);
    ASSERT_EQ(rig.board.dsp().modelsReceived(), 1);

    constexpr int kFrames = 4000;
    std::vector<float> dsp = rig.run(kFrames);
    std::vector<double> ref(2 * kFrames);
    for (int i = 0; i < kFrames; ++i)
        engine->advance(0, 0, ref[2 * i], ref[2 * i + 1]);
    double peak = 0;
    for (double v : ref)
        peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 1e-4) << "the model must move";
    ASSERT_LT(peak, 1.0) << "and stay in range";
    double worst = 0;
    for (std::size_t i = 0; i < ref.size(); ++i)
        worst = std::max(worst, std::fabs(dsp[i] - ref[i]));
    // z0 reaches the board with a step of 1.2e-7 m, about 1e-4 of a 1 mm
    // pluck; the coefficients are closer still. (A start velocity would be
    // coarser: v0 / fs is a tiny difference of two such words.)
    EXPECT_LT(worst, 2e-3 * peak) << "peak " << peak;
}

INSTANTIATE_TEST_SUITE_P(LinkTypes, CrossCheck,
                         ::testing::Values(CrossCase{"Norm", kLinkNorm, 1.0},
                                           CrossCase{"Hammer", kLinkHammer, 2.0},
                                           CrossCase{"Energy", kLinkEnergy, 1.0},
                                           CrossCase{"Gum", kLinkGum, 50.0},
                                           CrossCase{"Bow", kLinkBow, 5.0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kymata
