// SPDX-License-Identifier: GPL-3.0-or-later
// Live MIDI timing: notes played at an exact spacing sound at that spacing,
// one block late, whatever the block size and however unevenly the output
// wakes up; a late message still plays at once, and the channel filter lets
// only its channel through.
#include "core/instrument/instrument.h"
#include "live/live_engine.h"
#include "live/midi_port_queue.h"
#include "tests/live/string_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kymata {
namespace {

constexpr double kRate = 48000.0;
constexpr std::int64_t kNsPerSecond = 1000000000;

struct Playing {
    int block = 256;
    double jitterMs = 0.0; // how early or late the output wakes
    double spacingMs = 23.7;
};

// Plays notes at an exact spacing through a port, with the port's stamps, as
// an output of the given block would call the engine; returns the frame at
// which each note began to sound.
std::vector<long> Onsets(const Playing& run, int notes) {
    auto model = testing::LiveStringModel(0.3, kRate);
    InstrumentOptions options;
    options.releaseSeconds = 0.002;
    Instrument instrument(kRate, options);
    MidiPortQueue port;
    LiveEngine engine;
    engine.addSource(port);
    engine.setInstrument(&instrument);
    engine.setModel(model.get());
    const int root = model->rootNote();

    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-run.jitterMs, run.jitterMs);
    const auto spacingNs = std::int64_t(run.spacingMs * 1e6);
    const std::int64_t firstNs = 100 * 1000000; // after the clock has settled
    const std::int64_t offAfterNs = 4 * 1000000;
    std::vector<float> left(std::size_t(run.block)), right(std::size_t(run.block));
    std::vector<float> sound;
    int sent = 0; // note-on and note-off messages, two a note
    const long blocks = long((firstNs + notes * spacingNs) * kRate / kNsPerSecond / run.block) + 8;
    for (long b = 0; b < blocks; ++b) {
        const auto due = std::int64_t(double(b) * run.block * kNsPerSecond / kRate);
        const std::int64_t wake = due + std::int64_t(jitter(random) * 1e6);
        // Everything played before the output woke is in the port's queue.
        while (sent < 2 * notes) {
            const std::int64_t at = firstNs + (sent / 2) * spacingNs + (sent % 2) * offAfterNs;
            if (at >= wake) break;
            const std::uint8_t on[3] = {0x90, std::uint8_t(root), 100};
            const std::uint8_t off[3] = {0x80, std::uint8_t(root), 0};
            port.receive(sent % 2 ? off : on, 3, at);
            ++sent;
        }
        engine.render(left.data(), right.data(), run.block, wake);
        sound.insert(sound.end(), left.begin(), left.end());
    }
    // A note starts from silence: its first sample stands out at once.
    std::vector<long> onsets;
    long quiet = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (std::fabs(sound[i]) > 1e-4f && quiet > 200) onsets.push_back(long(i));
        quiet = std::fabs(sound[i]) < 1e-6f ? quiet + 1 : 0;
    }
    return onsets;
}

TEST(LiveTiming, NotesSoundAtTheSpacingTheyWerePlayedAt) {
    // Before, every message took effect at the start of the next block:
    // the spacing then wanders by up to a block (5.3 ms at 256 frames).
    const Playing runs[] = {
        {256, 0.0, 23.7}, {256, 1.5, 23.7},  {64, 0.3, 17.1},
        {128, 0.0, 20.0}, {1024, 1.0, 41.3}, {128, 0.5, 20.0},
    };
    for (const Playing& run : runs) {
        constexpr int kNotes = 24;
        const std::vector<long> onsets = Onsets(run, kNotes);
        ASSERT_EQ(onsets.size(), std::size_t(kNotes))
            << "block " << run.block << ", jitter " << run.jitterMs << " ms";
        const double spacing = run.spacingMs * kRate / 1000.0;
        double worst = 0.0;
        for (std::size_t i = 1; i < onsets.size(); ++i)
            worst = std::max(worst, std::fabs(double(onsets[i] - onsets[i - 1]) - spacing));
        // Within a fifth of a millisecond even when the output wakes 3 ms off.
        EXPECT_LE(worst, run.jitterMs == 0.0 ? 1.0 : 0.2e-3 * kRate)
            << "block " << run.block << ", jitter " << run.jitterMs << " ms";
        // One block late: the first note was played 100 ms in.
        const double first = 0.1 * kRate + run.block;
        EXPECT_NEAR(double(onsets[0]), first, run.jitterMs * 1e-3 * kRate + 2.0)
            << "block " << run.block;
    }
}

TEST(LiveTiming, LateAndForeignMessagesPlayAtOnceAndTheChannelFilters) {
    auto model = testing::LiveStringModel(0.3, kRate);
    Instrument instrument(kRate, InstrumentOptions{});
    MidiPortQueue port;
    LiveEngine engine;
    engine.addSource(port);
    engine.setInstrument(&instrument);
    engine.setModel(model.get());
    std::vector<float> left(256), right(256);
    const std::int64_t block = 256 * kNsPerSecond / 48000;
    engine.render(left.data(), right.data(), 256, 0);
    const std::uint8_t on[3] = {0x92, std::uint8_t(model->rootNote()), 100};
    // On channel 3 while the engine listens to channel 1 only: not played.
    engine.setChannel(0);
    port.receive(on, 3, block / 2);
    engine.render(left.data(), right.data(), 256, block);
    EXPECT_EQ(engine.notesPlayed(), 0u);
    // Played long before this block (a stalled port thread): at the block's
    // first frame. Stamped by another clock far ahead: at once as well.
    engine.setChannel(2);
    port.receive(on, 3, -kNsPerSecond);
    port.receive(on, 3, 1000 * kNsPerSecond);
    engine.render(left.data(), right.data(), 256, 2 * block);
    EXPECT_EQ(engine.notesPlayed(), 2u);
    EXPECT_NE(left[0], 0.0f);
}

} // namespace
} // namespace kymata
