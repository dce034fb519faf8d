// SPDX-License-Identifier: GPL-3.0-or-later
// The live engine's audio-thread call allocates nothing, over notes from a MIDI
// port and from the window, a model handed over while notes sound and the old
// model handed back: counted by replacing the global allocation functions for
// this test program (no Qt runs in it) and marking the thread that plays.
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_model.h"
#include "live/live_engine.h"
#include "live/midi_port_queue.h"

#include "live/dsp_live_renderer.h"
#include "tests/core/dsp/dsp_test_rig.h"
#include "tests/core/instrument/counting_allocator.h"
#include "tests/live/string_model.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace kymata {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

std::unique_ptr<InstrumentModel> StringModel(double stiffness) {
    return testing::LiveStringModel(stiffness, kRate);
}

TEST(LiveEngineRealtime, RenderAllocatesNothing) {
    auto first = StringModel(0.3);
    auto second = StringModel(1.2);
    ASSERT_TRUE(first && second);
    Instrument instrument(kRate, InstrumentOptions{});
    MidiPortQueue port;
    LiveEngine engine;
    engine.addSource(port);
    ASSERT_TRUE(engine.setInstrument(&instrument));
    ASSERT_TRUE(engine.setModel(first.get()));
    std::array<float, kBlock> left{}, right{};
    engine.render(left.data(), right.data(), kBlock);

    const int root = first->rootNote();
    testing::tCountAllocations = true;
    for (int b = 0; b < 1500; ++b) {
        if (b % 50 == 0) {
            const std::uint8_t on[3] = {0x90, std::uint8_t(root + (b / 50) % 12), 100};
            port.receive(on, 3);
        }
        if (b % 50 == 25) {
            const std::uint8_t off[3] = {0x80, std::uint8_t(root + (b / 50) % 12), 0};
            port.receive(off, 3);
        }
        if (b == 300) engine.noteOn(root + 7, 90);
        if (b == 400) engine.setModel(second.get()); // while notes sound
        if (b == 450) engine.noteOff(root + 7);
        if (b == 600) engine.setParameter(InstrumentParameter::kTuning, 442.0);
        if (b == 700) engine.setParameter(InstrumentParameter::kGain, -6.0);
        // As an output calls it: with the time of each block.
        engine.render(left.data(), right.data(), kBlock, std::int64_t(b) * 5333333);
    }
    testing::tCountAllocations = false;
    EXPECT_EQ(testing::gCountedAllocations.load(), 0);
    EXPECT_EQ(engine.notesPlayed(), 31u);

    // The first model came back once its notes were over; the second plays on.
    LiveEngine::Retired retired;
    bool firstBack = false;
    while (engine.takeRetired(retired))
        if (retired.model == first.get() && retired.instrument == &instrument) firstBack = true;
    EXPECT_TRUE(firstBack);
    EXPECT_EQ(instrument.model(), second.get());
}

// The board's sound as the live output asks for it: the program at the
// converter rate, resampled to the output's, with the input a capture thread
// handed over; once the conversion is set up nothing allocates.
TEST(DspLiveRendererRealtime, PlaysTheBoardAndItsInputAllocationFree) {
    testing::DspRig rig;
    Model model;
    SettingsBlock settings;
    testing::Oscillator(0.0, &model, &settings);
    settings.inputLeft = settings.inputRight = 1; // input and output on one mass
    rig.download(model, settings);
    DspLiveRenderer renderer(rig.dsp());
    renderer.setOutputRate(kRate);
    std::array<float, kBlock> left{}, right{};
    renderer.render(left.data(), right.data(), kBlock, 0); // sets the conversion up
    renderer.setInputOpen(true);
    std::vector<float> input(2 * 128, 0.25f);
    testing::tCountAllocations = true;
    for (int b = 0; b < 40; ++b) {
        renderer.pushInput(input.data(), 128); // the capture side, a block ahead
        renderer.render(left.data(), right.data(), kBlock, 0);
    }
    testing::tCountAllocations = false;
    EXPECT_EQ(testing::gCountedAllocations.load(), 0);
    EXPECT_NEAR(left[100], 0.25f, 0.02f);
    EXPECT_NEAR(right[100], 0.25f, 0.02f);
    // Input closed: the program hears silence again.
    renderer.setInputOpen(false);
    for (int b = 0; b < 40; ++b)
        renderer.render(left.data(), right.data(), kBlock, 0);
    EXPECT_NEAR(left[100], 0.0f, 0.02f);
}

} // namespace
} // namespace kymata
