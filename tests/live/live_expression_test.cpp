// SPDX-License-Identifier: GPL-3.0-or-later
// Live play shapes notes as the core's instrument does: an MPE song (a per-note
// bend, channel pressure and CC 74 on member channels, the master channel's
// bend) through a MIDI port and the live engine gives, sample for sample, what
// the instrument alone plays for the same messages at the same blocks.
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_model.h"
#include "core/instrument/instrument_parameters.h"
#include "live/live_engine.h"
#include "live/midi_port_queue.h"

#include "tests/live/string_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kymata {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

struct Message {
    int block;
    std::vector<std::uint8_t> bytes;
};

std::vector<Message> MpeSong(int root) {
    const auto note = static_cast<std::uint8_t>(root);
    std::vector<Message> song = {
        {2, {0x91, note, 100}},                               // member channel 2
        {3, {0x92, static_cast<std::uint8_t>(note + 7), 90}}, // member channel 3
        {6, {0xE1, 0x00, 0x50}},                              // its own bend
        {12, {0xB2, 74, 120}},                                // CC 74 of the other note
        {20, {0xE0, 0x00, 0x30}},                             // the master channel's bend
        {30, {0x81, note, 0}},
    };
    for (int k = 0; k < 16; ++k) // a pressure sweep on the first note
        song.push_back({4 + k, {0xD1, static_cast<std::uint8_t>(8 * k)}});
    return song;
}

TEST(LiveExpression, AnMpeSongPlaysAsTheInstrumentAlonePlaysIt) {
    auto model = testing::LiveStringModel(0.3, kRate);
    ASSERT_TRUE(model);
    const std::vector<Message> song = MpeSong(model->rootNote());
    constexpr int kBlocks = 60;

    Instrument alone(kRate, InstrumentOptions{});
    alone.setParameter(InstrumentParameter::kMpe, 1.0);
    alone.setModel(model.get());

    Instrument played(kRate, InstrumentOptions{});
    MidiPortQueue port;
    LiveEngine engine;
    engine.addSource(port);
    ASSERT_TRUE(engine.setInstrument(&played));
    ASSERT_TRUE(engine.setParameter(InstrumentParameter::kMpe, 1.0));
    ASSERT_TRUE(engine.setModel(model.get()));

    std::array<float, kBlock> l{}, r{}, el{}, er{};
    double loudest = 0.0;
    for (int b = 0; b < kBlocks; ++b) {
        for (const Message& m : song)
            if (m.block == b) {
                alone.handleMidi(m.bytes.data(), m.bytes.size());
                port.receive(m.bytes.data(), m.bytes.size());
            }
        alone.process(l.data(), r.data(), kBlock);
        engine.render(el.data(), er.data(), kBlock);
        for (int n = 0; n < kBlock; ++n) {
            ASSERT_EQ(el[n], l[n]) << "block " << b << " frame " << n;
            ASSERT_EQ(er[n], r[n]) << "block " << b << " frame " << n;
            loudest = std::max(loudest, static_cast<double>(std::abs(l[n])));
        }
    }
    EXPECT_GT(loudest, 0.01); // the song sounded
}

} // namespace
} // namespace kymata
