// kymata-cli render, run as a program.
#include "cli/cli_runner.h"
#include "core/audio/wav_header.h"
#include "core/engine/test_models.h"
#include "core/engine/work_dir.h"
#include "core/engine/simulation.h"
#include "core/model/model_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kymata {
namespace {

class CliRenderTest : public testing::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        model_.masses.insert(testing::MakeMass(1e300, 0.0, 0.0, true));
        model_.masses.insert(testing::MakeMass(30.0, 1.0, 0.0));
        model_.links.insert(testing::MakeLink(1, 0, kLinkNorm, 0.3, 100.0));
        settings_.SetMarkerIndices({0, 0, 1, 0, 0, 0});
        settings_.renderOptions.renderLength = 0.1;
        Save("bell.kym");
    }
    void Save(const std::string& path) {
        std::string error;
        ASSERT_TRUE(SaveModelFile(path, model_, settings_, &error)) << error;
    }
    // Runs kymata-cli with args (already quoted where needed) in the current
    // directory; stderr goes to err_.
    int Run(const std::string& args) {
        const testing::CliRun run = testing::RunCliLine(args, ".", "env");
        err_ = run.err;
        return run.status;
    }
    std::string Text(const std::string& path) {
        const auto bytes = ReadAll(path);
        return std::string(bytes.begin(), bytes.end());
    }

    Model model_;
    SettingsBlock settings_;
    std::string err_;
};

TEST_F(CliRenderTest, RendersThroughTheWorkingFilesAndCopiesTheResult) {
    ASSERT_EQ(Run("render bell.kym out.wav"), 0) << err_;
    const auto out = ReadAll("out.wav");
    EXPECT_EQ(out, ReadAll(kTempWaveFile));
    ASSERT_EQ(out.size(), 44u + 4 * 2205);
    EXPECT_EQ(Le32(out, 24), 22050u);
    EXPECT_EQ(CheckWaveFile("out.wav"), kPlayOk);
    EXPECT_EQ(ReadAll(kTempSamplesFile).size(), 16u * 2205);

    // The same through the JSON form, with the options overridden for this run.
    std::string error;
    ASSERT_TRUE(SaveModelFile("bell.json", model_, settings_, &error)) << error;
    ASSERT_EQ(Run("render bell.json short.wav --rate 11025 --length 0.5"), 0) << err_;
    const auto shorter = ReadAll("short.wav");
    ASSERT_EQ(shorter.size(), 44u + 4 * 5512); // 5512.5 samples, ties to even
    EXPECT_EQ(Le32(shorter, 24), 11025u);
    // The model file keeps its own options.
    Model model;
    SettingsBlock settings;
    ASSERT_TRUE(LoadModelFile("bell.json", model, settings, &error));
    EXPECT_EQ(settings.renderOptions.sampleRate, 22050);
}

TEST_F(CliRenderTest, InputFileOptions) {
    WriteAll("in.wav", StereoWave({{1000, -1000}, {2000, 0}}));
    settings_.renderOptions.SetInputFile("C:\\SOUNDS\\GONE.WAV");
    Save("input.kym");
    EXPECT_EQ(Run("render input.kym a.wav"), 3);
    EXPECT_NE(err_.find("Input File not found!"), std::string::npos) << err_;
    EXPECT_FALSE(std::filesystem::exists("a.wav"));
    EXPECT_EQ(Run("render input.kym a.wav --no-input"), 0) << err_;
    EXPECT_EQ(Run("render input.kym b.wav --input in.wav"), 0) << err_;
    WriteAll("bad.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
    EXPECT_EQ(Run("render input.kym c.wav --input bad.wav"), 3);
    EXPECT_NE(err_.find("Input File not valid!"), std::string::npos) << err_;
    EXPECT_FALSE(std::filesystem::exists("c.wav"));
}

TEST_F(CliRenderTest, ExitCodes) {
    WriteAll("foreign.kym", {'h', 'e', 'l', 'l', 'o'});
    model_.links[0].massB = 7; // names a mass the model does not have
    Save("broken.kym");
    struct Case {
        const char* args;
        int code;
        const char* message = ""; // part of stderr
    };
    const Case cases[] = {
        {"render", 1},
        {"render bell.kym", 1},
        {"render bell.kym a.wav extra", 1},
        {"render bell.kym a.wav --rate", 1},
        {"render bell.kym a.wav --rate fast", 1},
        {"render bell.kym a.wav --rate 0", 1},
        {"render bell.kym a.wav --length -1", 1},
        {"render bell.kym a.wav --length 1x", 1},
        {"render bell.kym a.wav --input in.wav --no-input", 1},
        {"render bell.kym a.wav --loud", 1},
        {"render missing.kym a.wav", 2, "cannot open missing.kym"},
        {"render foreign.kym a.wav", 2, "File was not generated from: Kymata V2.0"},
        {"render broken.kym a.wav", 2},
        {"render bell.kym no/such/dir/a.wav", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.args << "\n" << err_;
        EXPECT_FALSE(err_.empty()) << c.args;
        EXPECT_NE(err_.find(c.message), std::string::npos) << c.args << "\n" << err_;
    }
    EXPECT_FALSE(std::filesystem::exists("a.wav"));
}

TEST_F(CliRenderTest, CtrlCStopsTheRunCleanly) {
    Model large;
    SettingsBlock settings;
    testing::LargestModel(large, settings);
    settings.renderOptions.renderLength = 3600.0;
    std::string error;
    ASSERT_TRUE(SaveModelFile("large.kym", large, settings, &error)) << error;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "err.txt",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* const argv[] = {const_cast<char*>(KYMATA_CLI_PATH), const_cast<char*>("render"),
                          const_cast<char*>("large.kym"), const_cast<char*>("large.wav"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KYMATA_CLI_PATH, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Wait until the run has written some samples, then interrupt it.
    for (int i = 0; i < 200 && !std::filesystem::exists(kTempSamplesFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(Text("err.txt").find("Temp. File not valid!"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("large.wav"));
    // What was rendered before the stop is a consistent WAV file.
    const auto wav = ReadAll(kTempWaveFile);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(Le32(wav, 40), wav.size() - 44);
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(ReadAll(kTempSamplesFile).size() / 16, (wav.size() - 44) / 4);
}

} // namespace
} // namespace kymata
