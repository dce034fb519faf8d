// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/simulation.h"

#include "core/audio/wav_header.h"
#include "tests/core/engine/work_dir.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace kymata {
namespace {

using testing::MakeMass;

// Records what a run shows and stops it at a chosen progress point.
class Recorder : public RenderProgress {
public:
    int stopAt = -1; // n of the progress point that asks to stop
    std::vector<int> points;
    std::vector<std::string> titles;
    std::vector<RenderCursor> cursors;
    std::vector<std::string> errors;

    // The point is recorded before the comparison, so the point that stops a run is in points too.
    // With stopAt at its default of -1 no recorded point matches and the run goes to its end.
    bool onProgress(int n, int /*total*/, const std::string& title) override {
        points.push_back(n);
        titles.push_back(title);
        return n == stopAt;
    }
    // Counts its own calls from 1, since the increment comes first. It answers true on one call
    // only: with stopPoint 2 the second call stops, and -1 is not reached by counting up.
    bool stopRequested() override { return ++fastForwardPoints == stopPoint; }
    void setCursor(RenderCursor c) override { cursors.push_back(c); }
    void showError(const std::string& message) override { errors.push_back(message); }
    int stopPoint = -1; // fast-forward: stop at this progress point (1, 2, ...)
    int fastForwardPoints = 0;
};

// Builds a small two-mass model that each test adjusts before it calls Load(), which puts model_
// into arrays_. A Simulation is then made over the same arrays, so the motion of the masses can be
// read from arrays_ while the simulation steps.
class SimulationTest : public testing::WorkDirTest {
protected:
    // Mass 0 fixed at rest (both inputs); mass 1 free (output left).
    void SetUp() override {
        // The base class must go first: it moves the process into the fresh directory where the
        // tests then write their files.
        WorkDirTest::SetUp();
        arrays_ = EngineArrays::allocate();
        model_.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
        model_.masses.insert(MakeMass(30.0, 1.0, 0.0));
        model_.links.insert(testing::MakeLink(1, 0, kLinkNorm, 0.3, 100.0));
        // The first two entries pick the masses driven by the left and right input, the next two
        // those heard on the left and right output. Here the right output is the fixed mass 0,
        // which is why the tests expect silence on that channel.
        settings_.setMarkerIndices({0, 0, 1, 0, 0, 0});
    }
    // The sample rate is taken from the options here, so a test that changes the rate or the model
    // does so first. A failed ASSERT leaves only this helper, not the test that called it.
    void Load() {
        ASSERT_EQ(arrays_->loadModel(settings_.renderOptions.sampleRate, model_, settings_),
                  LoadResult::kOk);
    }
    // A reference into settings_, so a change made through it reaches both Load() and the
    // Simulation constructed later.
    RenderOptions& options() { return settings_.renderOptions; }

    // Simulations work on these arrays by reference and leave the masses where they stopped. A
    // second Simulation without a new load goes on from that state.
    std::unique_ptr<EngineArrays> arrays_;
    Model model_;
    SettingsBlock settings_;
};

TEST_F(SimulationTest, WritesTheTotalOfSamplesWithA44ByteHeader) {
    Load(); // 2.0 s at 22050 Hz
    Simulation sim(options(), *arrays_, nullptr, "Untitled");
    EXPECT_EQ(sim.total(), 44100);
    ASSERT_EQ(sim.renderToFile(), kRenderOk);
    const auto wav = ReadAll(kTempWaveFile);
    // 2.0 s * 22050 Hz = 44100 frames of two 16-bit samples, so 176400 bytes follow the 44 of the
    // header.
    ASSERT_EQ(wav.size(), 44u + 4 * 44100);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own tag and size field, 8 bytes, so it is the data plus 44 - 8
    // = 36.
    EXPECT_EQ(Le32(wav, 4), 4u * 44100 + 36);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Le32(wav, 16), 16u);
    EXPECT_EQ(Le16(wav, 20), 1);
    EXPECT_EQ(Le16(wav, 22), 2);
    EXPECT_EQ(Le32(wav, 24), 22050u);
    // Bytes per second: 22050 frames of 4 bytes each.
    EXPECT_EQ(Le32(wav, 28), 88200u);
    EXPECT_EQ(Le16(wav, 32), 4);
    EXPECT_EQ(Le16(wav, 34), 16);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(Le32(wav, 40), 4u * 44100);
    // The samples file has no header and holds two doubles per frame, 16 bytes.
    EXPECT_EQ(ReadAll(kTempSamplesFile).size(), 16u * 44100);
    EXPECT_EQ(CheckWaveFile(kTempWaveFile), kPlayOk);
    // Left is the ringing mass, normalised to 32767; right never moves and is 0.
    int peak = 0;
    // A frame is 4 bytes, left sample at i and right sample at i + 2.
    for (std::size_t i = 44; i < wav.size(); i += 4) {
        peak = std::max(peak, std::abs(int(Le16(wav, i))));
        ASSERT_EQ(Le16(wav, i + 2), 0);
    }
    EXPECT_EQ(peak, 32767);
}

TEST_F(SimulationTest, EachChannelIsScaledToItsOwnPeak) {
    // Mass 1 drifts from -2 mm at 1 m/s: after the steps -0.001, 0, ..., 0.004 m.
    model_.links.freeAll();
    model_.masses[1] = MakeMass(30.0, -2.0, 1.0);
    // At 1000 Hz a step lasts 1 ms, so 1 m/s moves the mass exactly 1 mm per step, and 0.006 s
    // gives six steps.
    options().sampleRate = 1000;
    options().renderLength = 0.006;
    Load();
    Simulation sim(options(), *arrays_, nullptr, "");
    ASSERT_EQ(sim.total(), 6);
    ASSERT_EQ(sim.renderToFile(), kRenderOk);
    // The position is a sum of six rounded additions, hence a tolerance. The right output rests at
    // 0 and can be compared exactly.
    EXPECT_NEAR(sim.maxLeft(), 0.004, 1e-15);
    EXPECT_EQ(sim.maxRight(), 0.0);
    const auto wav = ReadAll(kTempWaveFile);
    ASSERT_EQ(wav.size(), 44u + 24);
    EXPECT_EQ(Le16(wav, 44), -8192); // -0.001 * 32767 / 0.004 = -8191.75
    EXPECT_EQ(Le16(wav, 48), 0);
    // 0.001 * 32767 / 0.004 = 8191.75, which is rounded to the nearest step; cutting off the
    // fraction would give 8191.
    EXPECT_EQ(Le16(wav, 52), 8192);
    // Offset 64 is 44 + 5 * 4, the sixth and last frame, where the drift is largest and so lands
    // on full scale.
    EXPECT_EQ(Le16(wav, 64), 32767);
    for (std::size_t i = 44; i < wav.size(); i += 4)
        EXPECT_EQ(Le16(wav, i + 2), 0);
    const auto temp = ReadAll(kTempSamplesFile);
    ASSERT_EQ(temp.size(), 6u * 16);
    // The samples file keeps the positions in metres, left then right, before any scaling.
    double first[2];
    std::memcpy(first, temp.data(), sizeof first);
    EXPECT_NEAR(first[0], -0.001, 1e-15);
    EXPECT_EQ(first[1], 0.0);
}

TEST_F(SimulationTest, InputFramesDriveTheInputMassesUntilTheDataEnds) {
    std::vector<std::pair<int, int>> frames;
    // Left runs from 1000 to 10000 and right from -7 to -27007. They differ in every frame, so
    // swapped channels or a frame read late would show, and both stay within 16 bits.
    for (int i = 0; i < 10; ++i)
        frames.push_back({1000 * (i + 1), -3000 * i - 7});
    WriteAll("IN.WAV", StereoWave(frames));
    model_.masses[0] = MakeMass(30.0, 0.0, 0.0); // free, so its motion shows the input
    // Mass 0 takes the left input and mass 1 the right one; the same two masses are the outputs.
    settings_.setMarkerIndices({0, 1, 0, 1, 0, 0});
    // 100 steps against 10 input frames leaves 90 steps that run after the data has ended.
    options().renderLength = 100.0 / 22050;
    ASSERT_TRUE(options().setInputFile("IN.WAV"));
    Load();
    Simulation sim(options(), *arrays_, nullptr, "");
    // The constructor already opens the input, so a failure is known before the first sample.
    ASSERT_EQ(sim.error(), kRenderOk);
    EXPECT_EQ(sim.total(), 100);
    EXPECT_EQ(sim.inputFrames(), 10);
    for (int n = 0; n < 100; ++n) {
        sim.sample();
        // Input samples are divided by 32767, so the first left value is 1000 / 32767, about
        // 0.0305. The test does the same division, which allows an exact comparison.
        const double l = n < 10 ? frames[n].first / 32767.0 : 0.0;
        const double r = n < 10 ? frames[n].second / 32767.0 : 0.0;
        ASSERT_EQ(sim.inLeft(), l) << n;
        ASSERT_EQ(sim.inRight(), r) << n;
        // The input replaced z before the step, which moved it to zPrev.
        ASSERT_EQ(arrays_->zPrev(0), l) << n;
        ASSERT_EQ(arrays_->zPrev(1), r) << n;
    }
    EXPECT_EQ(sim.n(), 100);

    // Restart reopens the input and feeds it from the start again.
    ASSERT_EQ(arrays_->loadModel(22050, model_, settings_), LoadResult::kOk);
    // The model was loaded again just before, which puts the masses back at their start; restart()
    // then takes care of the sample count and the input position.
    sim.restart();
    EXPECT_EQ(sim.n(), 0);
    sim.sample();
    EXPECT_EQ(sim.inLeft(), 1000 / 32767.0);
}

TEST_F(SimulationTest, InputDataShorterThanItsHeaderSaysFeedsZeros) {
    auto wave = StereoWave({{100, 200}, {300, 400}, {500, 600}, {700, 800}});
    // Four frames make 16 bytes of data. The header goes on claiming 16 while only 8 are left.
    wave.resize(wave.size() - 8); // the last two frames are missing
    WriteAll("SHORT.WAV", wave);
    ASSERT_TRUE(options().setInputFile("SHORT.WAV"));
    Load();
    Simulation sim(options(), *arrays_, nullptr, "");
    // The count comes from the header, not from the bytes that are really there.
    EXPECT_EQ(sim.inputFrames(), 4);
    // Two frames come from the file, the two missing ones read as 0, and the fifth step lies past
    // the end that the header claims.
    const double expected[] = {100, 300, 0, 0, 0};
    for (double e : expected) {
        sim.sample();
        EXPECT_EQ(sim.inLeft(), e / 32767.0);
    }
}

TEST_F(SimulationTest, UnusableInputFilesStopTheRunAndTouchNoFile) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> content; // empty: no file
        RenderError code;
        const char* message;
    };
    auto damaged = StereoWave({{1, 2}});
    damaged[8] = 'X'; // not WAVE
    auto notPcm = StereoWave({{1, 2}});
    // Byte 20 is the low byte of the format tag, which is 1 for PCM.
    notPcm[20] = 3;
    auto noData = StereoWave({{1, 2}});
    // Offset 36 holds the tag of the data chunk; under another name there is no data chunk to
    // find.
    std::memcpy(noData.data() + 36, "LIST", 4);
    const Case cases[] = {
        {"missing", {}, kRenderInputNotFound, "Input File not found!"},
        {"damaged header", damaged, kRenderInputInvalid, "Input File not valid!"},
        {"not PCM", notPcm, kRenderInputInvalid, "Input File not valid!"},
        {"no data chunk", noData, kRenderInputInvalid, "Input File not valid!"},
        {"too short", {'R', 'I', 'F', 'F'}, kRenderInputInvalid, "Input File not valid!"},
    };
    Load();
    const std::vector<std::uint8_t> previous = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        std::filesystem::remove("INPUT.WAV");
        if (!c.content.empty()) WriteAll("INPUT.WAV", c.content);
        // A recognisable old wave is put in place, and the samples file removed, so that a run
        // which opens either of them before it checks the input would be noticed.
        WriteAll(kTempWaveFile, previous);
        std::filesystem::remove(kTempSamplesFile);
        ASSERT_TRUE(options().setInputFile("INPUT.WAV"));
        Simulation sim(options(), *arrays_, nullptr, "");
        EXPECT_EQ(sim.error(), c.code) << c.what;
        EXPECT_EQ(sim.inputFrames(), 0) << c.what;
        // Rendering after a failed construction returns the same code again and writes nothing.
        EXPECT_EQ(sim.renderToFile(), c.code) << c.what;
        EXPECT_EQ(ReadAll(kTempWaveFile), previous) << c.what;
        EXPECT_FALSE(std::filesystem::exists(kTempSamplesFile)) << c.what;
        Recorder owner;
        EXPECT_EQ(sim.report(&owner), c.code);
        ASSERT_EQ(owner.errors.size(), 1u);
        EXPECT_EQ(owner.errors[0], c.message) << c.what;
        // With a std::string on one side the characters are compared; two plain character pointers
        // would be compared by address.
        EXPECT_EQ(RenderErrorMessage(c.code), std::string(c.message));
    }
}

TEST_F(SimulationTest, AnInputFileTravelsWithItsModel) {
    // models/song.kym names "take.wav", which lies beside it, not in the
    // current directory; a file in the current directory still comes first.
    std::filesystem::create_directory("models");
    WriteAll("models/take.wav", StereoWave({{1, 2}}));
    WriteAll("models/HERE.WAV", StereoWave({{1, 2}}));
    WriteAll("HERE.WAV", StereoWave({{1, 2}, {3, 4}}));
    const std::string model = "models/song.kym";
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"take.wav", "models/take.wav"},
        {"C:\\OLD\\take.wav", "models/take.wav"},
        {"HERE.WAV", "HERE.WAV"},
        {"missing.wav", "missing.wav"},
        {"", ""},
    };
    // The path as given wins if it exists from the current directory. Otherwise its last component
    // is tried beside the model, so C:\OLD\take.wav becomes models/take.wav, and a name found in
    // neither place comes back unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(InputPathBesideModel(c.input, model), c.expected) << c.input;
}

TEST_F(SimulationTest, AnInputPathThatIsGoneIsLookedForInTheCurrentDirectory) {
    // Three frames here and one in sub/OTHER.WAV, so the frame count tells which file was really
    // opened.
    WriteAll("IN.WAV", StereoWave({{1, 2}, {3, 4}, {5, 6}}));
    std::filesystem::create_directory("sub");
    WriteAll("sub/OTHER.WAV", StereoWave({{1, 2}}));
    struct Case {
        std::string path;
        std::string opened;
        int frames;
    };
    const Case cases[] = {
        {"C:\\KYMATA\\SOUNDS\\IN.WAV", "IN.WAV", 3},
        {"D:IN.WAV", "IN.WAV", 3},
        {"/no/such/directory/IN.WAV", "IN.WAV", 3},
        {"gone/IN.WAV", "IN.WAV", 3},
        {"sub/OTHER.WAV", "sub/OTHER.WAV", 1}, // present: used as it is
        {(dir_ / "IN.WAV").string(), (dir_ / "IN.WAV").string(), 3},
    };
    Load();
    for (const Case& c : cases) {
        // The path goes in as the constructor's last argument instead of through setInputFile().
        Simulation sim(options(), *arrays_, nullptr, "", c.path);
        EXPECT_EQ(sim.error(), kRenderOk) << c.path;
        EXPECT_EQ(sim.inputPath(), c.opened) << c.path;
        EXPECT_EQ(sim.inputFrames(), c.frames) << c.path;
    }
    // A directory is not an input file, nor is a name ending in a separator.
    for (const char* path : {"sub", "C:\\KYMATA\\"}) {
        Simulation sim(options(), *arrays_, nullptr, "", path);
        EXPECT_EQ(sim.error(), kRenderInputNotFound) << path;
    }
    // Both the backslash and the colon of a drive end a directory part, also on a system where
    // neither is a separator.
    EXPECT_EQ(LastPathComponent("C:\\DIR\\IN.WAV"), "IN.WAV");
    EXPECT_EQ(LastPathComponent("C:IN.WAV"), "IN.WAV");
    EXPECT_EQ(LastPathComponent("IN.WAV"), "IN.WAV");
}

TEST(ProgressTitle, ShowsTheRoundedPercentAtLeastTwoWide) {
    EXPECT_EQ(ProgressTitle("Bell.kym", 1, 44100), "Bell.kym -  0%");
    // 4989 of 10000 is 49.89 percent and is rounded up to 50, while 901 of 10000 is 9.01 and
    // becomes 9, padded with a space to two places.
    EXPECT_EQ(ProgressTitle("Bell.kym", 4989, 10000), "Bell.kym - 50%");
    EXPECT_EQ(ProgressTitle("Bell.kym", 901, 10000), "Bell.kym -  9%");
    EXPECT_EQ(ProgressTitle("Bell.kym", 96, 100), "Bell.kym - 96%");
    EXPECT_EQ(ProgressTitle("", 100, 100), " - 100%");
}

TEST_F(SimulationTest, ReportsProgressEvery500SamplesWithCyclingCursors) {
    // 1502 samples are just enough to reach the fourth progress point at 1501, where the cycle of
    // three cursors has to start over.
    options().renderLength = 1502.0 / 22050;
    Load();
    Recorder progress;
    Simulation sim(options(), *arrays_, &progress, "Bell.kym");
    ASSERT_EQ(sim.renderToFile(), kRenderOk);
    EXPECT_EQ(progress.points, (std::vector<int>{1, 501, 1001, 1501}));
    EXPECT_EQ(progress.titles[0], "Bell.kym -  0%");
    // 1001 of 1502 is 66.6 percent.
    EXPECT_EQ(progress.titles[2], "Bell.kym - 67%");
    using C = RenderCursor;
    EXPECT_EQ(progress.cursors, (std::vector<C>{C::kRender1, C::kRender2, C::kRender3, C::kRender1,
                                                C::kHourglass, C::kArrow}));
}

TEST_F(SimulationTest, AStoppedRunReportsTheTempFileAndLeavesAConsistentWave) {
    Load();
    Recorder progress;
    progress.stopAt = 501;
    Simulation sim(options(), *arrays_, &progress, "Bell.kym");
    EXPECT_EQ(sim.renderToFile(), kRenderTempInvalid);
    // A second recorder receives the report, so its list holds only what report() shows and
    // nothing from the run.
    Recorder owner;
    EXPECT_EQ(sim.report(&owner), kRenderTempInvalid);
    EXPECT_EQ(owner.errors, std::vector<std::string>{"Temp. File not valid!"});
    // The sample at the stopping point is still computed.
    EXPECT_EQ(sim.n(), 502);
    EXPECT_EQ(ReadAll(kTempSamplesFile).size(), 502u * 16);
    const auto wav = ReadAll(kTempWaveFile);
    // The header was brought in line with the 502 frames really written, not the 44100 planned: 44
    // + 2008 = 2052 bytes.
    ASSERT_EQ(wav.size(), 44u + 502 * 4);
    EXPECT_EQ(Le32(wav, 40), 502u * 4);
    EXPECT_EQ(Le32(wav, 4), 502u * 4 + 36);
    EXPECT_EQ(CheckWaveFile(kTempWaveFile), kPlayOk);
}

TEST_F(SimulationTest, WorkingFilesThatCannotBeWrittenAreReported) {
    Load();
    const std::vector<std::uint8_t> previous = {'o', 'l', 'd'};
    {
        // A directory of that name cannot be opened as a file, which makes the samples file fail.
        // The old wave must survive, so the samples file has to be opened before the wave is
        // touched.
        std::filesystem::create_directory(kTempSamplesFile);
        WriteAll(kTempWaveFile, previous);
        Simulation sim(options(), *arrays_, nullptr, "");
        EXPECT_EQ(sim.renderToFile(), kRenderTempInvalid);
        EXPECT_EQ(ReadAll(kTempWaveFile), previous);
        // Both names are cleared so that the next block can put a directory where the wave goes.
        std::filesystem::remove(kTempSamplesFile);
        std::filesystem::remove(kTempWaveFile);
    }
    {
        std::filesystem::create_directory(kTempWaveFile);
        Simulation sim(options(), *arrays_, nullptr, "");
        EXPECT_EQ(sim.renderToFile(), kRenderOutputInvalid);
        Recorder owner;
        sim.report(&owner);
        // The system's message, then what stands in the way.
        ASSERT_EQ(owner.errors.size(), 1u);
        // Only the first line is compared here; the detail follows after a line break.
        EXPECT_EQ(owner.errors[0].substr(0, owner.errors[0].find('\n')), "Output File not valid!");
        EXPECT_NE(owner.errors[0].find("\nKYMTEMP.WAV: cannot replace what stands there"),
                  std::string::npos)
            << owner.errors[0];
    }
}

TEST_F(SimulationTest, FastForwardStepsToTheTimeAndWritesNothing) {
    Load();
    Recorder progress;
    Simulation sim(options(), *arrays_, &progress, "");
    for (int i = 0; i < 7; ++i)
        sim.sample();
    EXPECT_FALSE(sim.fastForward(0.1));
    // 0.1 s * 22050 Hz = 2205. The count starts from 0 again and does not include the seven
    // samples made before.
    EXPECT_EQ(sim.n(), 2205);
    EXPECT_EQ(progress.cursors.size(), 6u); // five progress points, then the arrow
    EXPECT_EQ(progress.cursors.back(), RenderCursor::kArrow);
    // The points lie at 1, 501, 1001, 1501 and 2001.
    EXPECT_EQ(progress.fastForwardPoints, 5);
    EXPECT_TRUE(progress.titles.empty()); // the title is left alone
    EXPECT_FALSE(std::filesystem::exists(kTempSamplesFile));
    EXPECT_FALSE(std::filesystem::exists(kTempWaveFile));
    // Compared with a straight run of 7 + 2205 samples from the model's start.
    auto straight = EngineArrays::allocate();
    ASSERT_EQ(straight->loadModel(22050, model_, settings_), LoadResult::kOk);
    double l, r;
    for (int i = 0; i < 7 + 2205; ++i)
        straight->advance(0, 0, l, r);
    // Equality to the last bit holds because both runs make the same 2212 steps from the same
    // start. The fast-forward thus goes on from where the seven samples left the masses.
    EXPECT_EQ(straight->z(1), arrays_->z(1));

    Recorder stopper;
    stopper.stopPoint = 2;
    Simulation stopped(options(), *arrays_, &stopper, "");
    EXPECT_TRUE(stopped.fastForward(1.0));
    // The second point is at 501 and its sample is still computed, as in a stopped render.
    EXPECT_EQ(stopped.n(), 502);
}

TEST(RenderTotal, RoundsAndStaysWithinAWaveFile) {
    EXPECT_EQ(RenderTotal(22050, 2.0), 44100);
    // The length is 1 / 11025 s written out, so the product may fall a hair beside 1 and has to be
    // rounded, not cut off.
    EXPECT_EQ(RenderTotal(11025, 0.00009070294784580499), 1);
    EXPECT_EQ(RenderTotal(2, 0.25), 0); // 0.5: ties to even
    EXPECT_EQ(RenderTotal(2, 0.75), 2); // 1.5
    EXPECT_EQ(RenderTotal(22050, -1.0), 0);
    EXPECT_EQ(RenderTotal(22050, std::nan("")), 0);
    // The RIFF size is a 32-bit field that must hold the data plus 36 bytes. At 4 bytes per frame
    // that leaves room for 1073741814 frames.
    EXPECT_EQ(RenderTotal(44100, 1e12), (0xFFFFFFFFll - 36) / 4);
}

} // namespace
} // namespace kymata
