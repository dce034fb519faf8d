// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli live, run as a program: its help, a wrong option named, and a
// model played through the sound server (the null sink scripts/test starts)
// with held notes until the time given, or until Ctrl-C.
#include "tests/cli/cli_render_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include <sys/wait.h>

namespace kymata {
namespace {

const std::string kString = std::string(KYMATA_SOURCE_DIR) + "/examples/plucked-string.kym";

// True only when the variable is exactly "1". Unset or with another value, the tests that need
// sound are skipped, not failed.
bool HaveSoundServer() {
    const char* flag = std::getenv("KYMATA_SOUND_SERVER");
    return flag && std::strcmp(flag, "1") == 0;
}

class CliLiveTest : public testing::CliRenderTest {
protected:
    testing::CliRun Run(const std::vector<std::string>& args) {
        return testing::RunCli(args, ".", Env());
    }
};

TEST_F(CliLiveTest, HelpAndAWrongOptionSayWhatLiveTakes) {
    testing::CliRun r = Run({"live", "--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("usage: kymata-cli live [OPTIONS] MODEL"), std::string::npos) << r.out;
    // The instrument's options come from its parameter table, with its ranges.
    EXPECT_NE(r.out.find("Polyphony, 1 to 64 (default 8)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--note NOTE"), std::string::npos) << r.out;

    // Each reason starts with the option's name and gives the values it takes, so a message that
    // blames another option fails the case.
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } wrong[] = {
        {{"--channel", "17"}, "--channel: wants a MIDI channel from 1 to 16"},
        {{"--voices", "0"}, "--voices: wants a whole number from 1 to 64"},
        {{"--gain", "loud"}, "--gain: wants a number from -60 to 12"},
        {{"--note", "H9"}, "--note: wants a MIDI note 0 to 127"},
        {{"--output", "alsa"}, "--output: wants auto, jack or server"},
    };
    for (const auto& w : wrong) {
        std::vector<std::string> args{"live", kString};
        args.insert(args.end(), w.args.begin(), w.args.end());
        r = Run(args);
        EXPECT_EQ(r.status, 1) << w.reason;
        EXPECT_NE(r.err.find(w.reason), std::string::npos) << r.err;
    }
    // A model that cannot be read gives status 2, apart from the 1 of a wrong option. The time
    // limit keeps the run short should it start after all.
    r = Run({"live", "missing.kym", "--seconds", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.kym"), std::string::npos) << r.err;
}

TEST_F(CliLiveTest, PlaysAChordIntoTheSoundServer) {
    if (!HaveSoundServer()) GTEST_SKIP() << "no sound server (scripts/test starts one)";
    // An idle null sink may sleep for two seconds before it first asks.
    const testing::CliRun r = Run(
        {"live", kString, "--output", "server", "--note", "C3", "--note", "G3", "--seconds", "6"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Sound: 48000 Hz, blocks of "), std::string::npos) << r.out;
    std::smatch played;
    ASSERT_TRUE(std::regex_search(
        r.out, played, std::regex("Played 2 notes in ([0-9.]+) s of sound; peak (-?[0-9.]+) dBFS")))
        << r.out;
    // Well under the 6 s asked for, since a sink waking late takes sound for only part of that
    // time.
    EXPECT_GT(std::stod(played[1]), 1.0) << r.out;
    // A peak above -40 dBFS shows that the notes reached the output and not just silence; 0 dBFS
    // is full scale, which the peak may not pass.
    EXPECT_GT(std::stod(played[2]), -40.0) << r.out;
    EXPECT_LE(std::stod(played[2]), 0.0) << r.out;
}

TEST_F(CliLiveTest, CtrlCStopsIt) {
    if (!HaveSoundServer()) GTEST_SKIP() << "no sound server (scripts/test starts one)";
    // The paths are quoted for the inner shell and the whole command again for the one std::system
    // starts. wait comes last, so the shell ends with the program's own status. A shell without
    // job control starts background commands with SIGINT ignored, so the program must set its own
    // handling to stop here.
    const std::string command = Env() + " " + testing::ShellQuote(KYMATA_CLI_PATH) + " live " +
                                testing::ShellQuote(kString) +
                                " --output server >live-out 2>live-err & p=$!; sleep 1.5; "
                                "kill -INT $p; wait $p";
    const int raw = std::system(("sh -c " + testing::ShellQuote(command)).c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 130) << Text("live-err");
    const std::string out = Text("live-out");
    EXPECT_NE(out.find("Ctrl-C stops."), std::string::npos) << out;
    // No --note was given, so the count is 0, but the closing summary must still be printed after
    // Ctrl-C.
    EXPECT_NE(out.find("Played 0 notes"), std::string::npos) << out;
}

} // namespace
} // namespace kymata
