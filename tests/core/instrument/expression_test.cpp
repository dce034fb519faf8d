// SPDX-License-Identifier: GPL-3.0-or-later
// Every key of every gallery model, and the controls that shape a sounding
// note: per-note bend and pressure (MPE), the faders at rest, glides, the last
// guard, polyphony changed while notes sound, parking and packing of voices.
#include "core/instrument/instrument.h"

#include "tests/core/instrument/pitch_meter.h"
#include "tests/core/instrument/test_instruments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kymata {
namespace {

using testing::Render;
using testing::Stereo;

void Midi(Instrument& in, std::initializer_list<int> bytes) {
    std::array<std::uint8_t, 3> b{};
    std::size_t n = 0;
    for (int x : bytes)
        b[n++] = static_cast<std::uint8_t>(x);
    in.handleMidi(b.data(), n);
}

double Peak(const std::vector<float>& x, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double p = 0.0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i)
        p = std::max(p, static_cast<double>(std::abs(x[i])));
    return p;
}

double LargestStep(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double s = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, x.size()); ++i)
        s = std::max(s, static_cast<double>(std::abs(x[i] - x[i - 1])));
    return s;
}

std::vector<std::string> GalleryModels() {
    std::vector<std::string> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KYMATA_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".kym") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::unique_ptr<InstrumentModel> Load(const std::string& path, double fs) {
    std::string error;
    auto m = LoadInstrumentModel(path, fs, {}, error);
    EXPECT_TRUE(m) << path << ": " << error;
    return m;
}

// The peak of each key played alone at velocity 100, over a stretch as long in
// the note's own time (lower notes ring slower) as seconds at the root; higher
// notes get at least those seconds unless noteTime asks for the note's own time
// at every key.
std::vector<double> KeyPeaks(const InstrumentModel& m, double fs, const std::vector<int>& keys,
                             double seconds, bool noteTime = false) {
    std::vector<double> peaks;
    Instrument in(fs, {});
    in.setModel(&m);
    for (int key : keys) {
        in.noteOn(key, 100);
        Stereo out;
        const double own = std::exp2((m.rootNote() - key) / 12.0);
        const double stretch = noteTime ? own : std::max(1.0, own);
        Render(in, static_cast<int>(seconds * stretch * fs), out);
        in.allSoundOff();
        Render(in, static_cast<int>(0.01 * fs), out);
        peaks.push_back(std::max(Peak(out.left), Peak(out.right)));
    }
    EXPECT_EQ(in.silencedVoices(), 0);
    return peaks;
}

// A song of the 88 keys, one after the other, on every gallery model at 44.1
// and 48 kHz: every key sounds.
TEST(EveryKey, EveryGalleryModelPlaysThe88Keys) {
    std::vector<int> keys;
    for (int key = 21; key <= 108; ++key)
        keys.push_back(key);
    for (double fs : {44100.0, 48000.0})
        for (const std::string& path : GalleryModels()) {
            SCOPED_TRACE(path + " at " + std::to_string(static_cast<int>(fs)));
            auto m = Load(path, fs);
            if (!m) continue;
            const std::vector<double> peaks = KeyPeaks(*m, fs, keys, 0.03);
            for (std::size_t k = 0; k < keys.size(); ++k)
                EXPECT_GT(peaks[k], 1e-3) << "key " << keys[k];
        }
}

// At one velocity the keys' levels lie within 6 dB on every gallery model.
TEST(EveryKey, EveryGalleryModelPlaysTheKeyboardAtOneLevel) {
    constexpr double kFs = 48000.0;
    std::vector<int> keys;
    for (int key = 21; key <= 108; key += 7)
        keys.push_back(key);
    for (const std::string& path : GalleryModels()) {
        SCOPED_TRACE(path);
        auto m = Load(path, kFs);
        if (!m) continue;
        const std::vector<double> peaks = KeyPeaks(*m, kFs, keys, 0.3, true);
        const auto [low, high] = std::minmax_element(peaks.begin(), peaks.end());
        // Every key over the same stretch of its own time: a longer one lets a
        // model that swells or wanders reach a higher peak. The rubber band,
        // plucked hard, moves chaotically: each key steps it at its own rate,
        // so after some 40 ms of its time every key plays another course of
        // the same motion and its peak wanders by several dB (no trend with
        // the key; keys at the same rate play the same course).
        const bool rubber = path.find("rubber-band") != std::string::npos;
        EXPECT_LT(20.0 * std::log10(*high / *low), rubber ? 9.0 : 6.0)
            << "loudest " << keys[static_cast<std::size_t>(high - peaks.begin())] << ", softest "
            << keys[static_cast<std::size_t>(low - peaks.begin())];
        if (!rubber) continue;
        // Before its courses part, every key plays the band alike: time
        // scaling holds for its Gum links. (Above D7 the attack's upper modes
        // lie past the host's Nyquist and are filtered out, as they must be.)
        std::vector<int> below;
        for (int key : keys)
            if (key <= 98) below.push_back(key);
        const std::vector<double> attack = KeyPeaks(*m, kFs, below, 0.025, true);
        const auto [softest, loudest] = std::minmax_element(attack.begin(), attack.end());
        EXPECT_LT(20.0 * std::log10(*loudest / *softest), 2.0);
    }
}

// A fine string (60 masses) at the top keys: its fundamental within 3 cents
// and its second partial's ratio to it within 10 cents of the root note's.
TEST(EveryKey, AFineStringStaysInTuneAndInProportionAtTheTop) {
    constexpr double kFs = 48000.0;
    Model model;
    SettingsBlock settings;
    testing::PluckedString(60, model, settings, 2.0);
    auto m = testing::PrepareOrFail(model, settings, kFs);
    ASSERT_TRUE(m);
    auto measure = [&](int key, double& f1, double& ratio) {
        Instrument in(kFs, {});
        in.setModel(m.get());
        in.noteOn(key, 100);
        Stereo out;
        Render(in, 16384, out);
        std::vector<double> x(out.left.begin() + 2048, out.left.end());
        const double expected = NoteFrequency(key);
        f1 = testing::PeakFrequency(x, kFs, expected, 60.0);
        const double f2 = testing::PeakFrequency(x, kFs, 2.0 * f1, 60.0);
        ratio = f2 / f1;
    };
    double rootF1 = 0.0, rootRatio = 0.0;
    measure(m->rootNote(), rootF1, rootRatio);
    for (int key : {96, 100, 104, 108, 112}) {
        SCOPED_TRACE(key);
        double f1 = 0.0, ratio = 0.0;
        measure(key, f1, ratio);
        EXPECT_NEAR(testing::CentsBetween(f1, NoteFrequency(key)), 0.0, 3.0);
        EXPECT_NEAR(1200.0 * std::log2(ratio / rootRatio), 0.0, 10.0);
    }
}

// Four voices of any gallery model at velocity 100 stay below the soft clip.
TEST(EveryKey, FourVoicesOfAnyGalleryModelStayBelowTheSoftClip) {
    constexpr double kFs = 48000.0;
    for (const std::string& path : GalleryModels()) {
        SCOPED_TRACE(path);
        auto m = Load(path, kFs);
        if (!m) continue;
        Instrument in(kFs, {});
        in.setModel(m.get());
        for (int n : {0, 4, 7, 12})
            in.noteOn(m->rootNote() + n, 100);
        Stereo out;
        Render(in, static_cast<int>(kFs), out);
        EXPECT_LT(std::max(Peak(out.left), Peak(out.right)), 0.75);
        EXPECT_EQ(in.limitedSamples(), 0);
    }
}

class ExpressionTest : public ::testing::Test {
protected:
    static constexpr double kFs = 48000.0;
    void SetUp() override {
        testing::PluckedString(24, model_, settings_);
        prepared_ = testing::PrepareOrFail(model_, settings_, kFs);
        ASSERT_TRUE(prepared_);
        root_ = prepared_->rootNote();
    }
    // Plays script's events at their frames (frame, bytes) for frames samples.
    Stereo Play(Instrument& in, const std::vector<std::pair<int, std::vector<int>>>& script,
                int frames, int block = 256) {
        Stereo out;
        int at = 0;
        for (const auto& [frame, bytes] : script) {
            Render(in, frame - at, out, block);
            at = frame;
            std::array<std::uint8_t, 3> b{};
            for (std::size_t i = 0; i < bytes.size(); ++i)
                b[i] = static_cast<std::uint8_t>(bytes[i]);
            in.handleMidi(b.data(), bytes.size());
        }
        Render(in, frames - at, out, block);
        return out;
    }
    Model model_;
    SettingsBlock settings_;
    std::unique_ptr<InstrumentModel> prepared_;
    int root_ = 60;
};

// MPE: a member channel's bend and pressure move its own note only; the note
// on the other member channel plays sample for sample as it would alone.
TEST_F(ExpressionTest, PerNoteBendAndPressureMoveTheirOwnNoteOnly) {
    const std::vector<std::pair<int, std::vector<int>>> other = {{0, {0x92, root_ + 4, 100}}};
    const std::vector<std::pair<int, std::vector<int>>> own = {{0, {0x91, root_, 100}},
                                                               {2000, {0xE1, 0x00, 0x50}},
                                                               {3000, {0xD1, 90}},
                                                               {5000, {0xD1, 127}},
                                                               {6000, {0xB1, 74, 20}}};
    auto run = [&](std::vector<std::pair<int, std::vector<int>>> script) {
        InstrumentOptions options;
        options.mpe = true;
        Instrument in(kFs, options);
        in.setModel(prepared_.get());
        std::stable_sort(script.begin(), script.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return Play(in, script, 12000);
    };
    auto both = own;
    both.insert(both.end(), other.begin(), other.end());
    const Stereo alone = run(other);
    const Stereo mixed = run(both);
    const Stereo ownAlone = run(own);
    // What the other note adds to the mix is the other note alone.
    for (std::size_t i = 0; i < mixed.left.size(); ++i)
        ASSERT_NEAR(mixed.left[i] - ownAlone.left[i], alone.left[i], 2e-7) << i;
    // And its own note did move: bend 0x50 << 7 is +1/4 of 48 semitones up.
    std::vector<double> held(ownAlone.left.begin() + 2600, ownAlone.left.begin() + 2990);
    const double heard = testing::PeakFrequency(
        std::vector<double>(ownAlone.left.begin() + 2600, ownAlone.left.begin() + 6000), kFs,
        NoteFrequency(root_) * std::exp2(12.0 / 12.0), 80.0);
    EXPECT_NEAR(testing::CentsBetween(heard, NoteFrequency(root_ + 12)), 0.0, 10.0);
    // Bend of 12 semitones only; a zone master's bend would move both.
    InstrumentOptions options;
    options.mpe = true;
    Instrument in(kFs, options);
    in.setModel(prepared_.get());
    const Stereo masterBent =
        Play(in, {{0, {0x92, root_ + 4, 100}}, {2000, {0xE0, 0x00, 0x50}}}, 12000);
    bool moved = false;
    for (std::size_t i = 2100; i < masterBent.left.size(); ++i)
        moved = moved || masterBent.left[i] != alone.left[i];
    EXPECT_TRUE(moved);
}

// Without MPE, channel pressure and polyphonic aftertouch still act on the
// notes they name: the other note of the chord plays as without them.
TEST_F(ExpressionTest, PolyphonicAftertouchActsOnItsNoteOnly) {
    auto run = [&](bool touch) {
        Instrument in(kFs, {});
        in.setModel(prepared_.get());
        std::vector<std::pair<int, std::vector<int>>> s = {{0, {0x90, root_, 100}}};
        if (touch) s.push_back({1000, {0xA0, root_, 100}});
        return Play(in, s, 8000);
    };
    const Stereo plain = run(false), touched = run(true);
    EXPECT_GT(LargestStep(touched.left, 1000, 8000), 0.0);
    bool changed = false;
    for (std::size_t i = 0; i < plain.left.size(); ++i) {
        if (i < 1000) ASSERT_EQ(plain.left[i], touched.left[i]) << i;
        changed = changed || plain.left[i] != touched.left[i];
    }
    EXPECT_TRUE(changed);
}

// A pressure sweep and a level change glide: no step larger than the note's
// own, whatever the block size.
TEST_F(ExpressionTest, APressureSweepAndALevelChangeAddNoStep) {
    std::vector<std::pair<int, std::vector<int>>> script = {{0, {0x90, root_, 100}}};
    for (int k = 0; k <= 127; k += 4)
        script.push_back({6000 + 60 * k, {0xD0, k}});
    Instrument a(kFs, {});
    a.setModel(prepared_.get());
    const Stereo swept = Play(a, script, 24000);
    const double own = LargestStep(swept.left, 0, 4000);
    // The pushes excite the string (it may ring louder), but nothing jumps.
    EXPECT_LE(LargestStep(swept.left, 5000, 24000), 2.0 * own);
    Instrument b(kFs, {});
    b.setModel(prepared_.get());
    Stereo level;
    b.noteOn(root_, 100);
    Render(b, 3001, level);
    b.setGainDb(-12.0);
    Render(b, 600, level, 7);
    b.setGainDb(0.0);
    Render(b, 3000, level, 100);
    Instrument unchanged(kFs, {});
    unchanged.setModel(prepared_.get());
    Stereo reference;
    unchanged.noteOn(root_, 100);
    Render(unchanged, 6601, reference);
    // What the glide adds to a step: at most its share of the level a sample.
    const double glide = kGlideSeconds * kFs;
    EXPECT_LE(LargestStep(level.left, 3000, 6601),
              LargestStep(reference.left, 3000, 6601) + Peak(reference.left) / glide);
    // The same events in other blocks give the same samples.
    Instrument c(kFs, {});
    c.setModel(prepared_.get());
    EXPECT_EQ(Play(c, script, 24000, 37).left, swept.left);
}

// CC 1 and CC 11 at 0 (controllers at rest) leave faders.kym as drawn.
TEST(ExpressionFaders, ControllersAtRestLeaveTheModelAsDrawn) {
    constexpr double kFs = 44100.0;
    auto m = Load(std::string(KYMATA_SOURCE_DIR) + "/examples/faders.kym", kFs);
    ASSERT_TRUE(m);
    auto play = [&](bool controllers) {
        Instrument in(kFs, {});
        in.setModel(m.get());
        if (controllers) {
            Midi(in, {0xB0, 1, 0});
            Midi(in, {0xB0, 11, 0});
            Midi(in, {0xD0, 0});
        }
        in.noteOn(m->rootNote(), 100);
        Stereo out;
        Render(in, 20000, out);
        return out;
    };
    const Stereo plain = play(false), atRest = play(true);
    EXPECT_EQ(plain.left, atRest.left);
    EXPECT_EQ(plain.right, atRest.right);
    // And the wheel's whole travel stays musical: no limiting, no guard.
    Instrument in(kFs, {});
    in.setModel(m.get());
    in.noteOn(m->rootNote(), 100);
    Stereo out;
    for (int v = 0; v <= 127; v += 8) {
        Midi(in, {0xB0, 1, v});
        Midi(in, {0xB0, 11, 127 - v});
        Render(in, 1000, out);
    }
    EXPECT_LT(Peak(out.left), 0.75);
    EXPECT_EQ(in.silencedVoices(), 0);
}

// A voice that leaves full scale fades out within 5 ms and is counted; what
// reaches the output stays finite and within full scale.
TEST(ExpressionGuard, AVoiceLeavingFullScaleFadesOutAndIsCounted) {
    constexpr double kFs = 48000.0;
    // A spring with an Energy link beside it that feeds in a little more than
    // nothing: the note grows by about 4 dB a second, past full scale.
    Model model;
    SettingsBlock settings;
    model.masses.insert(testing::MakeMass(1e300, 0.0, 0.0, true));
    model.masses.insert(testing::MakeMass(30.0, 1.0, 0.0));
    model.links.insert(testing::MakeLink(0, 1, kLinkNorm, 0.3, 0.0));
    model.links.insert(testing::MakeLink(0, 1, kLinkEnergy, 0.0, 30.0));
    settings.setMarkerIndices({0, 0, 1, 1, 1, 1});
    auto m = testing::PrepareOrFail(model, settings, kFs);
    ASSERT_TRUE(m);
    Instrument in(kFs, {});
    in.setModel(m.get());
    in.noteOn(m->rootNote(), 127);
    Stereo out;
    Render(in, static_cast<int>(20 * kFs), out);
    EXPECT_EQ(in.silencedVoices(), 1);
    EXPECT_EQ(in.activeVoices(), 0);
    for (float x : out.left)
        ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 1.0f);
}

// Polyphony changed while notes sound: they sound on, sample for sample.
TEST_F(ExpressionTest, ChangingPolyphonyKeepsTheNotesSounding) {
    auto run = [&](bool change) {
        Instrument in(kFs, {});
        in.setModel(prepared_.get());
        for (int n : {0, 4, 7, 12})
            in.noteOn(root_ + n, 100);
        Stereo out;
        Render(in, 1000, out);
        if (change) in.setParameter(InstrumentParameter::kPolyphony, 2);
        Render(in, 4000, out);
        EXPECT_EQ(in.activeVoices(), 4);
        return out;
    };
    EXPECT_EQ(run(false).left, run(true).left);
    // New notes then make room down to the new count.
    Instrument in(kFs, {});
    in.setModel(prepared_.get());
    for (int n : {0, 4, 7, 12})
        in.noteOn(root_ + n, 100);
    in.setParameter(InstrumentParameter::kPolyphony, 2);
    in.noteOn(root_ + 16, 100);
    Stereo out;
    Render(in, 2000, out);
    EXPECT_EQ(in.activeVoices(), 2);
}

// A chord past full scale is counted.
TEST_F(ExpressionTest, AChordPastFullScaleIsCounted) {
    InstrumentOptions options;
    options.gainDb = 24.0;
    Instrument in(kFs, options);
    in.setModel(prepared_.get());
    for (int n : {0, 4, 7, 12})
        in.noteOn(root_ + n, 127);
    Stereo out;
    Render(in, 4800, out);
    EXPECT_GT(in.limitedSamples(), 0);
    EXPECT_GT(in.mixPeak(), 1.0);
    EXPECT_EQ(in.renderedSamples(), 4800);
}

// Voices share lane blocks: three notes step one block; a held note that has
// fallen silent is parked and costs nothing until something moves it.
TEST_F(ExpressionTest, VoicesShareABlockAndASilentNoteIsParked) {
    Instrument in(kFs, {});
    in.setModel(prepared_.get());
    for (int n : {0, 4, 7})
        in.noteOn(root_ + n, 100);
    Stereo out;
    Render(in, 1024, out);
    EXPECT_EQ(in.blockSteps(), 1024);

    Model damped;
    SettingsBlock settings;
    testing::PluckedString(12, damped, settings, 3000.0);
    auto m = testing::PrepareOrFail(damped, settings, kFs);
    ASSERT_TRUE(m);
    Instrument held(kFs, {});
    held.setModel(m.get());
    held.noteOn(m->rootNote(), 100);
    Stereo quiet;
    Render(held, static_cast<int>(4 * kFs), quiet);
    const std::int64_t steps = held.blockSteps();
    Render(held, static_cast<int>(kFs), quiet);
    EXPECT_EQ(held.blockSteps(), steps);
    EXPECT_EQ(held.activeVoices(), 1);
    // Pressure moves it again.
    held.setChannelPressure(1.0);
    Render(held, 4800, quiet);
    EXPECT_GT(held.blockSteps(), steps);
    EXPECT_GT(Peak(quiet.left, quiet.left.size() - 4800), 1e-4);
}

// The velocity curves: soft plays a soft note louder than linear, hard softer.
TEST_F(ExpressionTest, VelocityCurves) {
    auto peakAt = [&](int curve) {
        InstrumentOptions options;
        options.velocityCurve = curve;
        Instrument in(kFs, options);
        in.setModel(prepared_.get());
        in.noteOn(root_, 40);
        Stereo out;
        Render(in, 4800, out);
        return Peak(out.left);
    };
    const double soft = peakAt(0), linear = peakAt(1), hard = peakAt(2);
    EXPECT_GT(soft, 1.5 * linear);
    EXPECT_LT(hard, linear / 1.5);
}

// Models sent through the handoff are installed by the next process() and
// come back by it, on the owner's side, once no voice plays them.
TEST_F(ExpressionTest, ModelsTravelByTheHandoff) {
    Model other;
    SettingsBlock otherSettings;
    testing::PluckedString(8, other, otherSettings);
    auto second = testing::PrepareOrFail(other, otherSettings, kFs);
    ASSERT_TRUE(second);
    Instrument in(kFs, {});
    ASSERT_TRUE(in.offerModel(prepared_.get()));
    Stereo out;
    Render(in, 16, out);
    EXPECT_EQ(in.model(), prepared_.get());
    in.noteOn(root_, 100);
    ASSERT_TRUE(in.offerModel(second.get()));
    Render(in, 480, out);
    EXPECT_EQ(in.model(), second.get());
    EXPECT_EQ(in.reclaimModel(), nullptr); // its note still sounds
    in.noteOff(root_);
    Render(in, static_cast<int>(kFs), out);
    EXPECT_EQ(in.reclaimModel(), prepared_.get());
    EXPECT_EQ(in.takeRetiredModel(), nullptr);
    ASSERT_TRUE(in.offerModel(nullptr));
    Render(in, 16, out);
    EXPECT_EQ(in.reclaimModel(), second.get());
    EXPECT_EQ(in.reclaimModel(), nullptr);
}

// A stolen voice's fade may open a second block for the new note; once the
// fade is over the voices are packed into one block again.
TEST_F(ExpressionTest, AStolenVoicesBlockIsPackedAgain) {
    InstrumentOptions options;
    options.voices = 4;
    Instrument in(kFs, options);
    in.setModel(prepared_.get());
    for (int n : {0, 2, 4, 5})
        in.noteOn(root_ + n, 100);
    Stereo out;
    Render(in, 1000, out);
    in.noteOn(root_ + 7, 100); // steals the oldest, which fades out
    Render(in, 1000, out);
    const std::int64_t before = in.blockSteps();
    Render(in, 1000, out);
    EXPECT_EQ(in.blockSteps() - before, 1000);
    EXPECT_EQ(in.activeVoices(), 4);
}

} // namespace
} // namespace kymata
