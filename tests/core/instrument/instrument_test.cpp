#include "core/instrument/fader_scale.h"
#include "core/instrument/instrument.h"

#include "core/instrument/pitch_meter.h"
#include "core/instrument/test_instruments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kymata {
namespace {

constexpr double kFs = 48000;

struct Stereo {
    std::vector<float> left, right;
};

// Runs the instrument for frames samples in blocks of block frames.
void Render(Instrument& in, int frames, Stereo& out, int block = 256) {
    std::vector<float> l(static_cast<std::size_t>(block)), r(static_cast<std::size_t>(block));
    for (int done = 0; done < frames;) {
        const int n = std::min(block, frames - done);
        in.process(l.data(), r.data(), n);
        out.left.insert(out.left.end(), l.begin(), l.begin() + n);
        out.right.insert(out.right.end(), r.begin(), r.begin() + n);
        done += n;
    }
}

std::vector<double> Slice(const std::vector<float>& x, int from, int count) {
    return std::vector<double>(x.begin() + from, x.begin() + from + count);
}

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
        ASSERT_TRUE(prepared_);
    }
    Model model_;
    SettingsBlock settings_;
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
        const double heard = testing::PeakFrequency(Slice(out.left, 2000, 20000), kFs, expected);
        EXPECT_NEAR(testing::CentsBetween(heard, expected), 0.0, 0.5);
    }
}

TEST_F(InstrumentTest, RootNoteAtFullVelocityPeaksAtMinusSixDb) {
    Instrument in(kFs, {});
    in.setModel(prepared_.get());
    in.noteOn(prepared_->rootNote(), 127);
    Stereo out;
    Render(in, static_cast<int>(kFs), out);
    const double peak = std::max(Peak(out.left, 0, static_cast<int>(kFs)),
                                 Peak(out.right, 0, static_cast<int>(kFs)));
    EXPECT_NEAR(20 * std::log10(peak), -6.0, 0.01);
}

// The same events at the same frames give the same samples in any block size.
TEST_F(InstrumentTest, OutputDoesNotDependOnTheBlockSize) {
    auto play = [&](int block) {
        InstrumentOptions options;
        options.voices = 3;
        Instrument in(kFs, options);
        in.setModel(prepared_.get());
        Stereo out;
        const int root = prepared_->rootNote();
        struct Event {
            int frame, kind, a, b; // 0 on, 1 off, 2 bend, 3 fader
        } const events[] = {{0, 0, root, 90},         {700, 0, root + 4, 60},
                            {1500, 2, 3000, 0},       {2000, 0, root + 7, 127},
                            {2600, 0, root + 12, 80}, {3100, 1, root + 4, 0},
                            {3500, 3, 0, 0},          {4000, 1, root, 0}};
        int frame = 0;
        for (const Event& e : events) {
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
    for (int block : {1, 7, 100, 1024}) {
        const Stereo other = play(block);
        EXPECT_EQ(reference.left, other.left) << block;
        EXPECT_EQ(reference.right, other.right) << block;
    }
}

TEST(FaderScale, ValuesAndControllers) {
    struct Case {
        int position;
        double value;
    } const cases[] = {{0, 1.0}, {25, 0.24}, {45, 0.03}, {50, 0.0}, {75, -0.24}, {100, -1.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FaderValueAt(c.position), c.value) << c.position;
    EXPECT_EQ(FaderPositionOfController(127), 0);
    EXPECT_EQ(FaderPositionOfController(64), 50);
    EXPECT_EQ(FaderPositionOfController(0), 100);
}

} // namespace
} // namespace kymata
