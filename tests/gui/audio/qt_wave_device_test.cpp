// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_qt/qt_wave_device.h"
#include "audio_qt/qt_wave_device_play.h"
#include "core/audio/wave_player.h"
#include "tests/core/audio/wav_builder.h"
#include "tests/gui/audio/sine_wav.h"
#include "tests/gui/audio/sound_server.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kymata {
namespace {

using testing::BuildWav;
using testing::SineWav;
using testing::TempWav;
using testing::WavSpec;

struct ToneCase {
    const char* name;
    WavSpec wav;
};

void PrintTo(const ToneCase& c, std::ostream* os) {
    *os << c.name;
}

class QtWaveDevicePlays : public ::testing::TestWithParam<ToneCase> {};

// The player may only return once the output has taken every byte, which at the
// output's own rate takes at least the sound's duration.
TEST_P(QtWaveDevicePlays, ReturnsOnlyAfterTheOutputConsumedAllData) {
    KYMATA_REQUIRE_SOUND_SERVER();
    const WavSpec& wav = GetParam().wav;
    TempWav file(BuildWav(wav));
    QtWaveDevice device;
    const double seconds = double(wav.dataBytes) / (wav.rate * wav.channels * (wav.bits / 8));

    int waits = 0;
    const auto start = std::chrono::steady_clock::now();
    const int code = PlayWaveFile(file.path(), device, [&] {
        ++waits;
        ProcessEventsWhilePlaying();
    });
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ASSERT_EQ(code, kPlayOk);
    EXPECT_EQ(device.dataBytesWritten(), wav.dataBytes);
    EXPECT_EQ(device.dataBytesConsumed(), wav.dataBytes);
    EXPECT_GE(elapsed, seconds - 0.05) << "returned before the sound could have played";
    EXPECT_GT(waits, 0);
    EXPECT_FALSE(SoundPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    Tones, QtWaveDevicePlays,
    ::testing::Values(
        // Two player buffers and part of a third: the double buffering on a real sink.
        ToneCase{"Stereo16At44100", SineWav(44100, 2, 16, 0.8)},
        ToneCase{"Mono8At11025", SineWav(11025, 1, 8, 0.3)},
        // Shorter than the sink's start threshold, so only topping up gets it going.
        ToneCase{"VeryShort", SineWav(22050, 2, 16, 0.02)},
        // Ends inside a frame: the last frame is completed with silence.
        ToneCase{"EndsInsideAFrame", SineWav(22050, 2, 16, 0.2, 4 * 2000 + 2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtWaveDevice, ReportsTheFormatsOfTheOutput) {
    KYMATA_REQUIRE_SOUND_SERVER();
    QtWaveDevice device;
    const unsigned count = device.deviceCount();
    ASSERT_GT(count, 0u);
    // A PulseAudio sink takes any of the classic formats.
    EXPECT_EQ(device.formatFlags(count - 1), 0x0FFFu);
    EXPECT_EQ(device.formatFlags(count), 0u);
}

TEST(QtWaveDevice, PlayButtonDuringPlaybackIsRefusedWhileEventsKeepFlowing) {
    KYMATA_REQUIRE_SOUND_SERVER();
    TempWav file(BuildWav(SineWav(22050, 1, 16, 0.4)));
    int second = -1;
    bool flagSeen = false;
    // Fires from the event dispatch of the first playback's wait.
    QTimer::singleShot(50, [&] {
        flagSeen = SoundPlaying();
        second = PlayWaveFile(file.path());
    });
    EXPECT_EQ(PlayWaveFile(file.path()), kPlayOk);
    EXPECT_TRUE(flagSeen);
    EXPECT_EQ(second, kPlayBusy);
    EXPECT_FALSE(SoundPlaying());
}

// Runs kymata-cli; returns its exit status and its standard error.
int RunCli(const std::string& args, std::string& err) {
    // Test programs run side by side: each run gets its own file.
    static int runs = 0;
    const std::string errFile = ::testing::TempDir() + "kymata-cli-play-" +
                                std::to_string(::getpid()) + "-" + std::to_string(runs++) + ".err";
    const std::string cmd =
        std::string("'") + KYMATA_CLI_PATH + "' " + args + " 2>'" + errFile + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    err = text.str();
    std::remove(errFile.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliPlay, ExitStatusIsTheResultCodeWithItsMessage) {
    WavSpec list = SineWav(22050, 2, 16, 0.01);
    list.chunkBeforeData = "LIST";
    TempWav listFile(BuildWav(list));
    std::string err;
    EXPECT_EQ(RunCli("play /nonexistent/kymata/none.wav", err), kPlayFileNotFound);
    EXPECT_EQ(err, "File not found!\n");
    EXPECT_EQ(RunCli("play '" + listFile.path() + "'", err), kPlayNotPcm);
    EXPECT_EQ(err, "File isn\u00B4t a PCM coded WAV-File !\n");
}

TEST(CliPlay, PlaysAFileToTheEnd) {
    KYMATA_REQUIRE_SOUND_SERVER();
    TempWav file(BuildWav(SineWav(44100, 2, 16, 0.3)));
    std::string err;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCli("play '" + file.path() + "'", err), kPlayOk);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(err, "");
    EXPECT_GE(elapsed, 0.25);
}

// kymata-cli play used to die by SIGABRT in libpulse in about one exit in a
// hundred: the sound library was torn down at exit behind its own main-loop
// thread. Two hundred short plays (most with no data at all, which still open
// and close a stream) must all end by themselves with status 0.
TEST(CliPlay, TwoHundredShortPlaysAllEndCleanly) {
    KYMATA_REQUIRE_SOUND_SERVER();
    TempWav empty(BuildWav(SineWav(22050, 2, 16, 0.0)));
    TempWav tone(BuildWav(SineWav(22050, 2, 16, 0.01)));
    constexpr int kPlays = 200;
    constexpr int kSideBySide = 6;
    const std::string errors =
        ::testing::TempDir() + "kymata-play-loop-" + std::to_string(::getpid()) + ".err";
    std::map<pid_t, int> running; // pid -> play number
    std::vector<std::string> failures;
    auto reap = [&] {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        ASSERT_GT(pid, 0);
        const int play = running[pid];
        running.erase(pid);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failures.push_back("play " + std::to_string(play) + ": " +
                               (WIFSIGNALED(status)
                                    ? "signal " + std::to_string(WTERMSIG(status))
                                    : "status " + std::to_string(WEXITSTATUS(status))));
    };
    for (int play = 0; play < kPlays; ++play) {
        if (running.size() == kSideBySide) reap();
        const std::string& path = play % 50 == 0 ? tone.path() : empty.path();
        char* const argv[] = {const_cast<char*>(KYMATA_CLI_PATH), const_cast<char*>("play"),
                              const_cast<char*>(path.c_str()), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, KYMATA_CLI_PATH, &quiet, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&quiet);
        running[pid] = play;
    }
    while (!running.empty())
        reap();
    std::remove(errors.c_str());
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kPlays << " failed, first "
                                  << failures.front();
}

} // namespace
} // namespace kymata