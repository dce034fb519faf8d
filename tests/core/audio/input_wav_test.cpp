// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audio/input_wav.h"

#include "core/engine/engine_arrays.h"
#include "core/engine/simulation.h"
#include "core/engine/working_folder.h"
#include "core/instrument/instrument_model.h"
#include "tests/core/engine/work_dir.h"
#include "tests/support/peak_allocation.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kymata {
namespace {

// Tests reading a WAV input file, both directly through InputWav and through the two users of such
// a file, the instrument and the render. Each test writes its files into the working folder
// supplied by the base fixture and opens them by bare name. The large file test runs one sparse
// file through both paths: the instrument must refuse it with a reason, the render must accept it,
// and each must stay under 32 MiB of peak memory.
class InputWavTest : public testing::WorkDirTest {
protected:
    // A WAV file whose header claims 4 GiB of samples and whose data is a hole
    // of that size: on the disk it takes nothing, read whole it takes 4 GiB.
    void WriteSparseWave(const std::string& path) {
        // Bytes 40 to 43 hold the data length, here set to 0xFFFFFFFF. At 4 bytes a frame that
        // makes 0x3FFFFFFF whole frames, and the file is stretched to exactly those after the 44
        // byte header. The sum needs the 64-bit literal, as 32 bits would wrap it to 40.
        std::vector<std::uint8_t> wave = StereoWave({{1000, -1000}});
        for (int i = 40; i < 44; ++i)
            wave[static_cast<std::size_t>(i)] = 0xFF;
        WriteAll(path, wave);
        std::filesystem::resize_file(path, 44 + 0xFFFFFFFCull);
    }
    // A row of four masses with fixed ends, joined by three links, and all markers on the two
    // inner masses.
    static void StringWithInput(Model& model, SettingsBlock& settings, const char* input) {
        model.masses.insert(testing::MakeMass(1e300, 0, 0, true));
        model.masses.insert(testing::MakeMass(30, 1, 0));
        model.masses.insert(testing::MakeMass(30, 0, 0));
        model.masses.insert(testing::MakeMass(1e300, 0, 0, true));
        for (int i = 0; i < 3; ++i)
            model.links.insert(testing::MakeLink(i, i + 1, kLinkNorm, 0.3, 20));
        settings.setMarkerIndices({1, 2, 1, 2, 1, 2});
        settings.renderOptions.setInputFile(input);
    }
};

TEST_F(InputWavTest, OpensStreamsAndReadsWithinALimit) {
    WriteAll("short.wav", StereoWave({{1, -1}, {2, -2}, {3, -3}}));
    InputWav in;
    ASSERT_EQ(in.open("short.wav"), InputWavStatus::kOk);
    EXPECT_EQ(in.frames(), 3);
    std::vector<std::int16_t> samples;
    // Three frames exceed a limit of two, and the refusal leaves the vector empty. The limit is
    // inclusive, and the refused call uses up nothing: the next one still returns the samples from
    // the first frame.
    EXPECT_EQ(in.readAll(&samples, 2), InputWavStatus::kTooLong);
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(in.readAll(&samples, 3), InputWavStatus::kOk);
    EXPECT_EQ(samples, (std::vector<std::int16_t>{1, -1, 2, -2, 3, -3}));
    // Past the end: zeros.
    std::int16_t left = 7, right = 7;
    in.readFrame(&left, &right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);

    // A folder with a WAV name counts as not found, not as invalid. After the failed opens the
    // object is closed, although short.wav was open before.
    std::filesystem::create_directory("folder.wav");
    WriteAll("bad.wav", {'R', 'I', 'F', 'F'});
    EXPECT_EQ(in.open("folder.wav"), InputWavStatus::kNotFound);
    EXPECT_EQ(in.open("missing.wav"), InputWavStatus::kNotFound);
    EXPECT_EQ(in.open("bad.wav"), InputWavStatus::kInvalid);
    EXPECT_FALSE(in.isOpen());
    EXPECT_EQ(InputWav::message(InputWavStatus::kInvalid), "Input File not valid!");
    // The message turns the limit into a size at 4 bytes a frame: 1048576 frames make 4 MB.
    EXPECT_NE(InputWav::message(InputWavStatus::kTooLong, 1 << 20).find("1048576 frames (4 MB)"),
              std::string::npos);
}

// Whatever a file claims, the instrument and the render take little memory
// for it: the instrument refuses a file past its limit with the reason, the
// render streams it.
TEST_F(InputWavTest, ASparseFileClaiming4GiBTakesLittleMemory) {
    if (!testing::PeakAllocation::available())
        GTEST_SKIP() << "peak memory is measured through the address sanitizer's hooks";
    WriteSparseWave("huge.wav");
    Model model;
    SettingsBlock settings;
    StringWithInput(model, settings, "huge.wav");
    {
        testing::PeakAllocation peak;
        std::string error;
        const auto prepared = InstrumentModel::prepare(model, settings, "", 8000, {}, error);
        EXPECT_FALSE(prepared);
        // 67108864 frames of 4 bytes are 256 MB, far below the nearly 4 GiB claimed.
        EXPECT_NE(error.find("longer than the 67108864 frames (256 MB)"), std::string::npos)
            << error;
        EXPECT_LT(peak.peak(), 32u << 20);
    }
    {
        auto arrays = EngineArrays::allocate();
        ASSERT_TRUE(arrays);
        ASSERT_EQ(arrays->loadModel(8000, model, settings), LoadResult::kOk);
        // Created after the arrays are allocated and loaded, so the measured stretch is the setup
        // of the simulation and the render.
        testing::PeakAllocation peak;
        RenderOptions options = settings.renderOptions;
        options.sampleRate = 8000;
        options.renderLength = 0.5;
        Simulation simulation(options, *arrays, nullptr, "huge", "huge.wav");
        EXPECT_EQ(simulation.inputFrames(), 0x3FFFFFFF);
        EXPECT_EQ(simulation.renderToFile(), kRenderOk);
        EXPECT_LT(peak.peak(), 32u << 20);
    }
}

} // namespace
} // namespace kymata
