// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/fader_scale.h"
#include "core/instrument/instrument.h"

#include "tests/core/instrument/pitch_meter.h"
#include "tests/core/instrument/test_instruments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kymata {
namespace {

// Plays prepared models through an Instrument and checks the rendered samples for pitch, level,
// release, voice stealing, faders, model changes and parameter ranges. A typical test prepares a
// model, gives the instrument a raw pointer to it, sends notes or MIDI bytes between calls of
// Render, and measures the Stereo buffer. Render appends to that buffer, so an index into it
// counts frames from the first call. The test or its fixture owns the models and keeps them alive
// longer than the instruments that play them.
constexpr double kFs = 48000;

using testing::Render;
using testing::Stereo;

// Widens the samples to double for the pitch meter. There is no bounds check: from + count must
// not pass the end of x.
std::vector<double> Slice(const std::vector<float>& x, int from, int count) {
    return std::vector<double>(x.begin() + from, x.begin() + from + count);
}

// The range is half open, from up to but not including to; an empty one gives 0.
double Peak(const std::vector<float>& x, int from, int to) {
    double p = 0;
    for (int i = from; i < to; ++i)
        p = std::max(p, static_cast<double>(std::abs(x[static_cast<std::size_t>(i)])));
    return p;
}

class InstrumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::PluckedString(24, model_, settings_);
        prepared_ = testing::PrepareOrFail(model_, settings_, kFs);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use
        // prepared_ without checking it.
        ASSERT_TRUE(prepared_);
    }
    Model model_;
    SettingsBlock settings_;
    // Owns the model. Instruments are locals of the test bodies and hold only its raw pointer, so
    // they are gone before the fixture frees it.
    std::unique_ptr<InstrumentModel> prepared_;
};

TEST_F(InstrumentTest, NotesPlayInEqualTemperament) {
    const int root = prepared_->rootNote();
    for (int note : {root - 12, root - 5, root, root + 7, root + 19}) {
        SCOPED_TRACE(note);
        Instrument in(kFs, {});
        in.setModel(prepared_.get());
        in.noteOn(note, 100);
        Stereo out;
        Render(in, 24000, out);
        const double expected = NoteFrequency(note);
        // Leaves out the first 2000 frames, where the note starts; the slice ends at frame 22000
        // of the 24000 rendered.
        const double heard = testing::PeakFrequency(Slice(out.left, 2000, 20000), kFs, expected);
        // Half a cent is a ratio of about 1.0003, or 0.13 Hz at 440 Hz.
        EXPECT_NEAR(testing::CentsBetween(heard, expected), 0.0, 0.5);
    }
}

TEST_F(InstrumentTest, RootNoteAtFullVelocityPeaksAtTheLevel) {
    Instrument in(kFs, {});
    in.setModel(prepared_.get());
    in.noteOn(prepared_->rootNote(), 127);
    Stereo out;
    Render(in, static_cast<int>(kFs), out);
    // The louder channel decides, since the level holds for the two outputs together.
    const double peak = std::max(Peak(out.left, 0, static_cast<int>(kFs)),
                                 Peak(out.right, 0, static_cast<int>(kFs)));
    EXPECT_NEAR(20 * std::log10(peak), kLevelDb, 0.01);
}

// The same events at the same frames give the same samples in any block size.
TEST_F(InstrumentTest, OutputDoesNotDependOnTheBlockSize) {
    auto play = [&](int block) {
        InstrumentOptions options;
        // Four notes are struck before the first note-off, so the one at frame 2600 finds all
        // three voices taken and the test covers stealing too.
        options.voices = 3;
        Instrument in(kFs, options);
        in.setModel(prepared_.get());
        Stereo out;
        const int root = prepared_->rootNote();
        // For a note-on, a is the note and b the velocity; a note-off and a bend use only a, and
        // the fader event uses neither. The events must stay sorted by frame, because the loop
        // renders the difference between neighbours.
        struct Event {
            int frame, kind, a, b; // 0 on, 1 off, 2 bend, 3 fader
        } const events[] = {{0, 0, root, 90},         {700, 0, root + 4, 60},
                            {1500, 2, 3000, 0},       {2000, 0, root + 7, 127},
                            {2600, 0, root + 12, 80}, {3100, 1, root + 4, 0},
                            {3500, 3, 0, 0},          {4000, 1, root, 0}};
        int frame = 0;
        for (const Event& e : events) {
            // Stops exactly at the event's frame whatever the block size, so that only the
            // division into blocks differs between runs. The first event asks for 0 frames.
            Render(in, e.frame - frame, out, block);
            frame = e.frame;
            if (e.kind == 0) in.noteOn(e.a, e.b);
            if (e.kind == 1) in.noteOff(e.a);
            if (e.kind == 2) in.setPitchBend(e.a);
            if (e.kind == 3) in.setFader(0, 0.24);
        }
        Render(in, 9000 - frame, out, block);
        return out;
    };
    const Stereo reference = play(256);
    // One frame at a time, sizes that do not divide the event distances evenly, and one larger
    // than the reference. The samples must be equal to the bit, without a tolerance.
    for (int block : {1, 7, 100, 1024}) {
        const Stereo other = play(block);
        EXPECT_EQ(reference.left, other.left) << block;
        EXPECT_EQ(reference.right, other.right) << block;
    }
}

// The range must not be empty, since the sum is divided by its length.
double Rms(const std::vector<float>& x, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += double(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i)];
    return std::sqrt(sum / (to - from));
}

// What sounds 0.5 s after a note-off (release 0.3 s: -90 dB and the end at
// 0.45 s), by what happened in between.
TEST_F(InstrumentTest, SustainAndTheAllOffMessages) {
    // All notes off acts like a note-off, so a held pedal keeps the note sounding. All sound off
    // ends it in spite of the pedal, and resetting the controllers lifts the pedal, which lets the
    // waiting release begin.
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> between; // after the note-off
        bool sounding;
    } const cases[] = {
        {"released", {}, false},
        {"pedal down before", {{0xB0, 64, 127}}, true},
        {"pedal down, all notes off", {{0xB0, 64, 127}, {0xB0, 123, 0}}, true},
        {"pedal down, then up", {{0xB0, 64, 127}, {0xB0, 64, 0}}, false},
        {"pedal down, all sound off", {{0xB0, 64, 127}, {0xB0, 120, 0}}, false},
        {"pedal down, reset controllers", {{0xB0, 64, 127}, {0xB0, 121, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Instrument in(kFs, {});
        in.setModel(prepared_.get());
        const std::uint8_t on[] = {0x90, static_cast<std::uint8_t>(prepared_->rootNote()), 100};
        const std::uint8_t off[] = {0x80, static_cast<std::uint8_t>(prepared_->rootNote()), 0};
        Stereo out;
        in.handleMidi(on, 3);
        Render(in, 4800, out);
        // The pedal goes down before the note-off; the rest comes after it.
        if (!c.between.empty()) in.handleMidi(c.between[0].data(), 3);
        in.handleMidi(off, 3);
        for (std::size_t k = 1; k < c.between.size(); ++k)
            in.handleMidi(c.between[k].data(), 3);
        Render(in, 24000, out);
        // Compares the last 50 ms before the note-off (frames 2400 to 4800) with the last 50 ms
        // rendered (26400 to 28800). Measuring against the note's own loudness keeps the test
        // independent of the model's level.
        const double before = Rms(out.left, 2400, 4800);
        const double late = Rms(out.left, 4800 + 24000 - 2400, 4800 + 24000);
        EXPECT_EQ(late > 0.05 * before, c.sounding) << before << " " << late;
        // A released voice must also be given up, not just have become too quiet to hear.
        EXPECT_EQ(in.activeVoices() > 0, c.sounding);
    }
}

TEST_F(InstrumentTest, PitchBendMovesSoundingNotesByItsRange) {
    // The two ends of the 14-bit bend range. It is not symmetric: -8192 gives exactly -2
    // semitones, 8191 gives 8191 / 8192 * 2 = 1.9998.
    for (int bend : {8191, -8192}) {
        SCOPED_TRACE(bend);
        InstrumentOptions options;
        options.pitchBendRange = 2.0;
        Instrument in(kFs, options);
        in.setModel(prepared_.get());
        const int note = prepared_->rootNote();
        in.noteOn(note, 100);
        Stereo out;
        Render(in, 2400, out);
        in.setPitchBend(bend);
        Render(in, 24000, out);
        const double expected = NoteFrequency(note) * std::exp2(bend / 8192.0 * 2.0 / 12.0);
        // The bend comes at frame 2400; the slice starts 2400 frames later, so only the bent pitch
        // is measured.
        const double heard = testing::PeakFrequency(Slice(out.left, 4800, 19200), kFs, expected);
        EXPECT_NEAR(testing::CentsBetween(heard, expected), 0.0, 0.5);
    }
}

// With one voice a second note takes the first one's place: the first fades
// out over 5 ms, and from then on the output is the second note alone.
TEST_F(InstrumentTest, StolenVoiceFadesOutIn5Ms) {
    const int root = prepared_->rootNote();
    InstrumentOptions options;
    options.voices = 1;
    Instrument in(kFs, options);
    in.setModel(prepared_.get());
    in.noteOn(root, 100);
    Stereo both;
    Render(in, 1000, both);
    in.noteOn(root + 5, 100);
    Render(in, 3000, both);
    EXPECT_EQ(in.activeVoices(), 1);

    // The reference: the second note on an instrument of its own. Its frame k belongs to frame
    // 1000 + k of the stolen run.
    Instrument alone(kFs, options);
    alone.setModel(prepared_.get());
    alone.noteOn(root + 5, 100);
    Stereo second;
    Render(alone, 3000, second);
    const int fade = static_cast<int>(Instrument::kFadeSeconds * kFs);
    // During the fade the first note's share shrinks to nothing without a jump.
    double largestStep = 0;
    for (int i = 1000; i < 1000 + fade; ++i) {
        // Taking the second note away leaves what the fading first note still adds to the output.
        const double share = both.left[static_cast<std::size_t>(i)] -
                             second.left[static_cast<std::size_t>(i - 1000)];
        // At i = 1000 the previous frame lies before the second note, so there is nothing to take
        // away from it.
        const double previous = both.left[static_cast<std::size_t>(i - 1)] -
                                (i > 1000 ? second.left[static_cast<std::size_t>(i - 1001)] : 0.0f);
        largestStep = std::max(largestStep, std::abs(share - previous));
    }
    EXPECT_LT(largestStep, 0.05);
    // Exact equality shows that the stolen voice adds nothing at all once its fade of 240 frames
    // is over, and that the new note began on the frame of its note-on.
    for (int i = 1000 + fade; i < 4000; ++i)
        ASSERT_EQ(both.left[static_cast<std::size_t>(i)],
                  second.left[static_cast<std::size_t>(i - 1000)])
            << i;
}

// Controllers 1 and 11 push the fader masses by their share of the model's
// travel, gliding there over a few milliseconds; 0 is the model as drawn.
TEST(InstrumentFaders, ControllersPushTheFaderMassesByTheirShareOfTheTravel) {
    // Two free masses, heard and pushed: nothing pulls them back.
    Model model;
    SettingsBlock settings;
    model.masses.insert(testing::MakeMass(30.0, 0.0, 0.0));
    model.masses.insert(testing::MakeMass(30.0, 0.0, 0.0));
    model.masses.insert(testing::MakeMass(30.0, 0.0, 0.0, true)); // the inputs'
    // The markers come in pairs: inputs, outputs, faders. Both inputs sit on the fixed mass 2,
    // while masses 0 and 1 are each an output and a fader mass, so a push is heard directly as an
    // offset.
    settings.setMarkerIndices({2, 2, 0, 1, 0, 1});
    auto prepared = testing::PrepareOrFail(model, settings, kFs);
    ASSERT_TRUE(prepared);
    // The output sample expected from a fader pushed all the way: the model's travel times its
    // level.
    const double travel = prepared->travel() * prepared->level();
    Instrument in(kFs, {});
    in.setModel(prepared.get());
    in.handleMidi(std::array<std::uint8_t, 3>{0xB0, 1, 127}.data(), 3); // before the note
    in.noteOn(60, 127);
    Stereo out;
    Render(in, 1, out);
    // Already the first frame is at the full push: a controller set before the note is where the
    // note starts, with no glide. Controller 11 has not been touched, so the right channel is
    // exactly 0.
    EXPECT_NEAR(out.left[0], travel, 1e-6 * travel);
    EXPECT_EQ(out.right[0], 0.0f);
    in.handleMidi(std::array<std::uint8_t, 3>{0xB1, 11, 32}.data(), 3); // any channel
    in.handleMidi(std::array<std::uint8_t, 3>{0xB0, 1, 0}.data(), 3);
    Render(in, 4800, out);
    // A glide of 5 ms in steps of a control tick: no jump of more than a tick's share.
    const int glide = static_cast<int>(kGlideSeconds * kFs);
    for (int i = 1; i < 4800; ++i) {
        // The longest way is the whole travel, spread over the glide's frames; one control tick
        // covers its share of that. The 1 % on top allows for rounding.
        ASSERT_LE(std::abs(out.left[static_cast<std::size_t>(i)] -
                           out.left[static_cast<std::size_t>(i - 1)]),
                  1.01 * travel * Instrument::kControlTick / glide)
            << i;
    }
    EXPECT_NEAR(out.left.back(), 0.0, 1e-6 * travel);
    EXPECT_NEAR(out.right.back(), travel * 32.0 / 127.0, 1e-6 * travel);
    // Halfway through the glide controller 11 has covered about half its way from 0 to 32 / 127,
    // which is 16 / 127.
    EXPECT_NEAR(out.right[static_cast<std::size_t>(glide / 2)], travel * 16.0 / 127.0,
                0.1 * travel);
}

TEST_F(InstrumentTest, LoudChordsAreRoundedOffNotWrapped) {
    InstrumentOptions options;
    // 30 dB multiplies the samples by about 31.6, which drives four notes at full velocity far
    // beyond full scale.
    options.gainDb = 30.0;
    Instrument in(kFs, options);
    in.setModel(prepared_.get());
    for (int n : {0, 4, 7, 12})
        in.noteOn(prepared_->rootNote() + n, 127);
    Stereo out;
    Render(in, 4800, out);
    float peak = 0;
    for (float x : out.left)
        peak = std::max(peak, std::abs(x));
    EXPECT_LE(peak, 1.0f);
    // Shows that the limit was really reached; a quiet chord would meet the upper bound without
    // testing anything.
    EXPECT_GT(peak, 0.95f);
    // Needed beside the peak, because std::max(peak, NaN) returns peak and a NaN would go
    // unnoticed above.
    EXPECT_TRUE(
        std::all_of(out.left.begin(), out.left.end(), [](float x) { return std::isfinite(x); }));
}

// A new model plays the next notes; the old one is handed back once its last
// voice has ended.
TEST_F(InstrumentTest, ModelChangeWaitsForTheOldVoices) {
    Model other;
    SettingsBlock otherSettings;
    testing::PluckedString(8, other, otherSettings);
    auto second = testing::PrepareOrFail(other, otherSettings, kFs);
    ASSERT_TRUE(second);
    Instrument in(kFs, {});
    in.setModel(prepared_.get());
    in.noteOn(prepared_->rootNote(), 100);
    Stereo out;
    Render(in, 480, out);
    in.setModel(second.get());
    in.noteOn(second->rootNote(), 100);
    Render(in, 480, out);
    // The held first note still uses the old model, so it must not be handed back yet.
    EXPECT_EQ(in.takeRetiredModel(), nullptr);
    EXPECT_EQ(in.activeVoices(), 2);
    in.noteOff(prepared_->rootNote());
    // One second is enough for the released voice to end; the second note is still held and
    // remains the one active voice.
    Render(in, 48000, out);
    EXPECT_EQ(in.takeRetiredModel(), prepared_.get());
    EXPECT_EQ(in.takeRetiredModel(), nullptr);
    EXPECT_EQ(in.activeVoices(), 1);
    EXPECT_EQ(in.model(), second.get());
}

// More models than may ring at once: each one the instrument lets go of comes
// back exactly once, so that its owner can free it.
TEST_F(InstrumentTest, EveryModelComesBackWhenMoreRingThanFit) {
    // Declared before the instrument and so destroyed after it. When the vector grows it moves the
    // pointers, not the models, so the addresses the instrument holds stay valid.
    std::vector<std::unique_ptr<InstrumentModel>> models;
    InstrumentOptions options;
    options.voices = 64; // a block of lanes for every model, so that more ring than fit
    Instrument in(kFs, options);
    std::vector<const InstrumentModel*> back;
    auto drain = [&] {
        // Several models may be waiting at once, so this takes them until there are none left.
        while (const InstrumentModel* m = in.takeRetiredModel())
            back.push_back(m);
    };
    Stereo out;
    for (int i = 0; i < Instrument::kMaxModels + 4; ++i) {
        models.push_back(testing::PrepareOrFail(model_, settings_, kFs));
        ASSERT_TRUE(models.back());
        in.setModel(models.back().get());
        in.noteOn(models.back()->rootNote() - i, 100); // held: the model rings on
        Render(in, 64, out);
        drain();
    }
    // Without this the last model would stay the current one and never come back. The sound is
    // then cut off and rendered on, so that the remaining voices end before the final drain.
    in.setModel(nullptr);
    in.allSoundOff();
    Render(in, 4800, out);
    drain();
    // Sorting puts equal pointers side by side, where adjacent_find sees them. No pointer twice
    // and as many as were made means that each model came back.
    std::sort(back.begin(), back.end());
    EXPECT_EQ(std::adjacent_find(back.begin(), back.end()), back.end())
        << "a model came back twice";
    EXPECT_EQ(back.size(), models.size());
}

// Numbers a host got wrong leave the instrument playing as before.
TEST_F(InstrumentTest, SettersIgnoreNumbersThatAreNotFinite) {
    auto play = [&](bool wrong) {
        Instrument in(kFs, {});
        in.setModel(prepared_.get());
        in.noteOn(prepared_->rootNote(), 100);
        // The wrong values arrive while the note sounds, so a changed tuning, gain or fader would
        // show before the note-off and a changed release after it.
        if (wrong) {
            const double nan = std::nan(""), inf = HUGE_VAL;
            in.setTuning(nan);
            in.setTuning(inf);
            in.setRelease(nan);
            in.setGainDb(inf);
            in.setPitchBendRange(nan);
            in.setFader(0, nan);
        }
        Stereo out;
        Render(in, 2400, out);
        in.noteOff(prepared_->rootNote());
        Render(in, 2400, out);
        return out.left;
    };
    EXPECT_EQ(play(true), play(false));
}

// The scale is mirrored around position 50 and not linear: halfway to the end, at 25, the value is
// 0.24 and not 0.5.
TEST(FaderScale, ValuesAndControllers) {
    struct Case {
        int position;
        double value;
    } const cases[] = {{0, 1.0}, {25, 0.24}, {45, 0.03}, {50, 0.0}, {75, -0.24}, {100, -1.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FaderValueAt(c.position), c.value) << c.position;
    // Positions run against the controller: 127 is position 0, which is the value 1.0. Controller
    // 64 lands on the middle, where the value is exactly 0.
    EXPECT_EQ(FaderPositionOfController(127), 0);
    EXPECT_EQ(FaderPositionOfController(64), 50);
    EXPECT_EQ(FaderPositionOfController(0), 100);
}

} // namespace
} // namespace kymata

namespace kymata {
namespace {

// A model whose outputs move by subnormal amounts used to be levelled by
// 0.5 / 1.7e-317 = inf: NaN or full-scale square waves reached the host.
TEST(InstrumentLevelling, AModelThatBarelyMovesStaysFiniteAndQuiet) {
    Model model;
    SettingsBlock settings;
    testing::PluckedString(24, model, settings);
    // Doubles below about 2.2e-308 are subnormal, so start positions scaled by 1e-310 leave the
    // outputs hardly any movement to derive a level from.
    for (int i = 0; i < model.masses.count(); ++i)
        model.masses[i].z0 *= 1e-310;
    auto prepared = testing::PrepareOrFail(model, settings, kFs);
    ASSERT_TRUE(prepared);
    Instrument in(kFs, {});
    in.setModel(prepared.get());
    in.noteOn(prepared->rootNote(), 127);
    in.noteOn(prepared->rootNote() + 12, 127);
    Stereo out;
    Render(in, 4800, out);
    for (const std::vector<float>* ch : {&out.left, &out.right})
        for (float x : *ch) {
            ASSERT_TRUE(std::isfinite(x));
            // 1e-3 is -60 dB: the levelling may not blow such a movement up to an audible
            // full-scale signal.
            ASSERT_LT(std::abs(x), 1e-3f);
        }
}

} // namespace
} // namespace kymata

namespace kymata {
namespace {

// Every parameter of the table reads back as set, brought into its range.
TEST(InstrumentParameters, SetParameterClampsAndReadsBack) {
    // No model is set: the parameters belong to the instrument and can be read and set without
    // one.
    Instrument in(kFs, {});
    for (const ParameterInfo& info : InstrumentParameters()) {
        SCOPED_TRACE(std::string(info.symbol));
        // Polyphony starts from the instrument's options, 8 voices, and not from the table's
        // default.
        EXPECT_EQ(in.parameter(info.id),
                  info.id == InstrumentParameter::kPolyphony ? 8.0 : info.defaultValue);
        in.setParameter(info.id, info.maximum + 1000.0);
        EXPECT_EQ(in.parameter(info.id), info.maximum);
        in.setParameter(info.id, info.minimum - 1000.0);
        EXPECT_EQ(in.parameter(info.id), info.minimum);
        // The value stands at the minimum here, so reading the default shows that NaN resets a
        // parameter, where the single setters ignore it.
        in.setParameter(info.id, std::nan(""));
        EXPECT_EQ(in.parameter(info.id), info.defaultValue);
    }
}

} // namespace
} // namespace kymata
