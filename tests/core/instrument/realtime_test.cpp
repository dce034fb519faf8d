// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's audio-thread calls allocate nothing: counted by replacing the
// global allocation functions for this test program.
#include "core/instrument/instrument.h"

#include "tests/core/instrument/counting_allocator.h"
#include "tests/core/instrument/song.h"
#include "tests/core/instrument/test_instruments.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

// The whole song, with every kind of event, two voices so that chords steal,
// and a second model installed half way: not one allocation.
TEST(Realtime, ProcessAndEventsAllocateNothingOverAWholeSong) {
    constexpr double kFs = 48000;
    Model model, other;
    SettingsBlock settings, otherSettings;
    testing::PluckedString(24, model, settings);
    testing::PluckedString(10, other, otherSettings);
    auto first = testing::PrepareOrFail(model, settings, kFs);
    auto second = testing::PrepareOrFail(other, otherSettings, kFs);
    ASSERT_TRUE(first && second);
    const MidiFile song = testing::Song(first->rootNote());
    InstrumentOptions options;
    options.voices = 2;
    Instrument instrument(kFs, options);
    std::vector<float> left(4096), right(4096);
    const std::uint8_t extra[][3] = {{0xB0, 1, 127},  {0xB0, 11, 20}, {0xB0, 64, 127},
                                     {0xE0, 0, 0x60}, {0xB0, 64, 0},  {0xB0, 123, 0},
                                     {0xB0, 120, 0},  {0xB0, 121, 0}};

    const std::vector<MidiEvent> events = song.events();
    testing::tCountAllocations = true;
    instrument.setModel(first.get());
    std::int64_t frame = 0;
    std::size_t k = 0;
    for (const MidiEvent& e : events) {
        const std::int64_t at = MidiFrame(e.seconds, kFs);
        while (frame < at) {
            const int n = static_cast<int>(std::min<std::int64_t>(4096, at - frame));
            instrument.process(left.data(), right.data(), n);
            frame += n;
        }
        instrument.handleMidi(e.bytes, e.size);
        instrument.handleMidi(extra[k % 8], 3);
        ++k;
        if (k == events.size() / 2) instrument.setModel(second.get());
    }
    for (int i = 0; i < 40; ++i)
        instrument.process(left.data(), right.data(), 4096);
    const InstrumentModel* retired = instrument.takeRetiredModel();
    testing::tCountAllocations = false;

    EXPECT_EQ(testing::gCountedAllocations.load(), 0);
    EXPECT_EQ(retired, first.get());
    EXPECT_EQ(instrument.takeRetiredModel(), nullptr);
}

} // namespace
} // namespace kymata
