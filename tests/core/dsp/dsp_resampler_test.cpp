/*
 * Checks the path from the converter's rate to the device's and back in. Queued input frames go
 * through DspResampler::Render to the emulated program, whose output comes back at the device's
 * rate; a model must be downloaded to the rig before rendering.
 */
#include "core/dsp/dsp_resampler.h"
#include "dsp_test_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kymata {
namespace {

TEST(DspInputFifo, DropsTheOldestWhenFullAndFillsSilenceWhenEmpty) {
    DspInputFifo fifo;
    std::vector<float> in(2 * (DspInputFifo::kCapacity + 10));
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i / 2);
    fifo.Push(in.data(), DspInputFifo::kCapacity + 10);
    EXPECT_EQ(fifo.size(), DspInputFifo::kCapacity);
    std::vector<float> out(2 * (DspInputFifo::kCapacity + 2));
    fifo.Pop(out.data(), DspInputFifo::kCapacity + 2);
    EXPECT_EQ(out[0], 10.0f); // the first ten frames were dropped
    // Frames 10 to kCapacity + 9 survive the push, so the last one held carries the highest
    // number.
    EXPECT_EQ(out[2 * (DspInputFifo::kCapacity - 1)],
              static_cast<float>(DspInputFifo::kCapacity + 9));
    EXPECT_EQ(out[2 * DspInputFifo::kCapacity], 0.0f);
    EXPECT_EQ(fifo.size(), 0);
}

TEST(DspResampler, KeepsThePitchAtAnyDeviceRate) {
    // The 503 Hz oscillator played at the converter's 24 kHz into devices
    // running at other rates: the zero crossings per second stay.
    for (double deviceRate : {48000.0, 44100.0, 24000.0, 11025.0}) {
        testing::DspRig rig;
        Model model;
        SettingsBlock settings;
        testing::Oscillator(100.0, &model, &settings);
        rig.Download(model, settings);
        DspResampler resampler;
        // As many frames as the rate make exactly one second, so the count of rising crossings is
        // the pitch in Hz.
        const int frames = static_cast<int>(deviceRate);
        std::vector<float> out(static_cast<std::size_t>(2 * frames));
        resampler.Render(rig.dsp(), out.data(), frames, deviceRate);
        int crossings = 0;
        for (std::size_t i = 2; i < out.size(); i += 2)
            if (out[i - 2] < 0 && out[i] >= 0) ++crossings;
        EXPECT_NEAR(crossings, 503, 2) << deviceRate;
    }
}

TEST(DspResampler, HandsTheInputToTheProgram) {
    testing::DspRig rig;
    Model model;
    SettingsBlock settings;
    testing::Oscillator(0.0, &model, &settings);
    settings.inputLeft = settings.inputRight = 1; // input and output on one mass
    rig.Download(model, settings);
    DspInputFifo fifo;
    // Twice the 500 frames rendered below at the converter's own rate, so the queue does not run
    // dry and mix silence into the result.
    std::vector<float> in(2 * 1000, 0.25f);
    fifo.Push(in.data(), 1000);
    DspResampler resampler;
    std::vector<float> out(2 * 500);
    resampler.Render(rig.dsp(), out.data(), 500, 24000, &fifo);
    // Frame 400 lies well past the first block, over which the output gains glide to their values.
    EXPECT_NEAR(out[2 * 400], 0.25f, 0.02f);
}

} // namespace
} // namespace kymata
