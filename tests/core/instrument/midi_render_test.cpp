// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/midi_render.h"

#include "tests/core/instrument/pitch_meter.h"
#include "tests/core/instrument/song.h"
#include "tests/core/instrument/test_instruments.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kymata {
namespace {

constexpr double kFs = 48000;

int Frame(double seconds) {
    return static_cast<int>(MidiFrame(seconds, kFs));
}

double Rms(const std::vector<double>& x, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += x[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
    return std::sqrt(sum / (to - from));
}

// The song is rendered once for all tests of the suite.
class MidiRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Model model;
        SettingsBlock settings;
        testing::PluckedString(24, model, settings);
        prepared_ = testing::PrepareOrFail(model, settings, kFs).release();
        if (prepared_ == nullptr) return;
        root_ = prepared_->rootNote();
        report_ = RenderMidi(*prepared_, testing::Song(root_), {},
                             [](const float* l, const float*, int n) {
                                 out_.insert(out_.end(), l, l + n);
                                 return true;
                             });
    }
    static void TearDownTestSuite() {
        delete prepared_;
        prepared_ = nullptr;
        out_.clear();
    }
    void SetUp() override { ASSERT_NE(prepared_, nullptr); }

    static inline InstrumentModel* prepared_ = nullptr;
    static inline int root_ = 0;
    static inline MidiRenderReport report_;
    static inline std::vector<double> out_;
};

TEST_F(MidiRenderTest, SingleNotesAndAChordPlayInTune) {
    ASSERT_LT(root_ + 7, prepared_->highestPlayableNote());
    for (const testing::SongNote& n : testing::SongNotes(root_)) {
        if (n.note > prepared_->highestPlayableNote()) continue;
        SCOPED_TRACE(n.note);
        const double expected = NoteFrequency(n.note);
        std::vector<double> held(out_.begin() + Frame(n.on + 0.02), out_.begin() + Frame(n.off));
        // A chord's notes lie 4 semitones or more apart: each is looked for
        // within a quarter tone of its place.
        const double heard = testing::PeakFrequency(held, kFs, expected, 50.0);
        EXPECT_NEAR(testing::CentsBetween(heard, expected), 0.0, 3.0);
    }
}

TEST_F(MidiRenderTest, SilenceBeforeTheFirstNoteAndADropAfterEachNoteOff) {
    for (int i = 0; i < Frame(0.25); ++i)
        ASSERT_EQ(out_[static_cast<std::size_t>(i)], 0.0) << i;
    EXPECT_GT(Rms(out_, Frame(0.25), Frame(0.30)), 1e-3);
    // The release (0.3 s) takes a note 60 dB down, 40 dB after 0.2 s, before the
    // next note begins; the string's own decay adds a little.
    struct Drop {
        double off, after, dB;
    } const drops[] = {{0.75, 0.2, -40.0}, {1.5, 0.2, -40.0}, {2.7, 0.3, -60.0}};
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.off);
        const double before = Rms(out_, Frame(d.off - 0.05), Frame(d.off));
        const double after = Rms(out_, Frame(d.off + d.after), Frame(d.off + d.after + 0.05));
        EXPECT_LT(20 * std::log10(after / before), d.dB);
    }
}

TEST_F(MidiRenderTest, EndsWhenTheVoicesAreQuietAndNothingIsLimited) {
    EXPECT_EQ(report_.limitedFrames, 0);
    EXPECT_EQ(report_.silencedVoices, 0);
    EXPECT_EQ(static_cast<std::int64_t>(out_.size()), report_.frames);
    // Last event at 2.7 s, release 0.3 s, then the tail until quiet: well under the 10 s cap.
    EXPECT_GE(report_.frames, Frame(3.0));
    EXPECT_LT(report_.frames, Frame(4.0));
    EXPECT_LT(Rms(out_, static_cast<int>(out_.size()) - Frame(0.05), static_cast<int>(out_.size())),
              3.2e-5);
}

} // namespace
} // namespace kymata
