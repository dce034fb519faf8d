// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built kymata-cli as a user would and checks its exit statuses,
// output and files.
#include "core/model/kym_file.h"
#include "tests/cli/cli_runner.h"
#include "tests/core/model/sample_model.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;

using testing::CliRun;

// Drives the built program through a shell and compares what it leaves behind with what is
// expected. Each test makes its own ScratchDir, hands argument lists to Cli, and reads the exit
// status and both output streams from the CliRun it gets back. Names built with dir / lie in that
// folder, while bare names such as a.kym appear only in command lines that must be refused. The
// tests hold the program to status 1 for a wrong command line and 2 for a model it cannot read.
CliRun Cli(const ScratchDir& dir, const std::vector<std::string>& args) {
    // A bare env passes the caller's environment on unchanged, KYMATA_DSP included, which RunCli's
    // default prefix would drop.
    return testing::RunCli(args, dir.path(), "env");
}

TEST(Cli, WrongCommandLinesPrintUsage) {
    ScratchDir dir;
    // The empty list runs the program with no arguments at all. The convert case with b.txt has
    // the right number of arguments and fails on the ending of its output name alone.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"new"},
        {"new", "a.kym", "b.kym"},
        {"info"},
        {"info", "a.kym", "b.kym"},
        {"convert", "a.kym"},
        {"convert", dir / "a.kym", dir / "b.txt"},
        {"no-such-command"},
    };
    for (const auto& args : cases) {
        CliRun r = Cli(dir, args);
        // The first case has no args[0] to print, so the message must test for that.
        EXPECT_EQ(r.status, 1) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
    }
}

// Each command answers --help on stdout with its own arguments and options.
TEST(Cli, HelpOnEachCommand) {
    ScratchDir dir;
    const struct {
        std::vector<std::string> args;
        std::vector<const char*> shown;
    } cases[] = {
        {{"--help"}, {"render", "play", "info", "convert", "new", "dsp-stream", "dsp-load"}},
        {{"render", "--help"}, {"MODEL", "OUT", "--length", "--rate", "--input", "--no-input"}},
        {{"dsp-load", "-h"}, {"FILE", "--dsp"}},
        {{"convert", "--help"}, {"IN", "OUT"}},
    };
    for (const auto& c : cases) {
        CliRun r = Cli(dir, c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        // Only the presence of each word counts, so the help text can be reworded or reordered
        // freely.
        for (const char* word : c.shown)
            EXPECT_NE(r.out.find(word), std::string::npos) << c.args[0] << ": " << word;
    }
}

TEST(Cli, VersionAnswersOnStdout) {
    ScratchDir dir;
    CliRun r = Cli(dir, {"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "kymata-cli 2.0\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// A wrong command line is told by naming what is wrong, then the usage.
TEST(Cli, ErrorsNameTheOption) {
    ScratchDir dir;
    // No a.kym is created here, and a missing model gives status 2, so status 1 shows that the
    // command line is judged before the model is opened. The empty name after info reaches the
    // program because ShellQuote turns it into a pair of quotes.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"render", "a.kym", "a.wav", "--rate", "fast"}, "--rate: wants a sample rate"},
        {{"render", "a.kym", "a.wav", "--length=0"}, "--length: wants a number of seconds"},
        {{"render", "a.kym", "a.wav", "--input", "in.wav", "--no-input"},
         "--input excludes --no-input"},
        {{"render", "a.kym", "a.wav", "--loud"}, "--loud"},
        {{"render", "a.kym"}, "OUT is required"},
        {{"info", ""}, "MODEL: wants a file name"},
        {{"convert", "a.kym", "b.txt"}, "OUT: b.txt must end in .kym or .json"},
        {{"dsp-stream", "a.kym", "--dsp", "isa"}, "unknown DSP board 'isa' in --dsp"},
        {{"bogus"}, "unknown command 'bogus'"},
    };
    for (const auto& c : cases) {
        CliRun r = Cli(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(r.err.rfind("kymata-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: kymata-cli"), std::string::npos) << r.err;
    }
}

TEST(Cli, NewWritesTheEmptyDocument) {
    ScratchDir dir;
    CliRun r = Cli(dir, {"new", dir / "empty.kym"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir.path() / "empty.kym"), WriteKym(Model{}, SettingsBlock{}));
    // The folder named missing is never created, so the save has to fail.
    r = Cli(dir, {"new", dir / "missing/empty.kym"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Cannot save"), std::string::npos) << r.err;
}

TEST(Cli, InfoDescribesAModelInEitherForm) {
    ScratchDir dir;
    testing::WriteBytes(dir / "rich.kym", testing::RichKymBytes());
    // The JSON file comes from the program itself, so the loop also shows that conversion keeps
    // the values info prints.
    ASSERT_EQ(Cli(dir, {"convert", dir / "rich.kym", dir / "rich.json"}).status, 0);
    for (const char* name : {"rich.kym", "rich.json"}) {
        CliRun r = Cli(dir, {"info", dir / name});
        EXPECT_EQ(r.status, 0) << r.err;
        // The line end in each string stops 4 from matching 42. The two escaped bytes are the
        // UTF-8 form of ä.
        for (const char* line :
             {"Masses:        4\n", "Links:         3\n", "Text elements: 4\n",
              "Sample rate:   44100 Hz\n", "Length:        1.25 s\n",
              "Input file:    /home/user/Kl\xC3\xA4nge/drum.wav\n",
              "Input masses:  left 1, right 2\n", "Output masses: left 3, right 0\n",
              "Fader masses:  left 2, right 1\n"})
            EXPECT_NE(r.out.find(line), std::string::npos) << name << ": " << line << r.out;
    }
}

TEST(Cli, RefusedModelsExitWithTwo) {
    ScratchDir dir;
    auto foreign = WriteKym(Model{}, SettingsBlock{});
    foreign[35] = '3'; // "V3.0"
    testing::WriteBytes(dir / "foreign.kym", foreign);
    // The refusal names the program and the file, so that it reads in a script's log.
    const std::string refusal =
        "kymata-cli: " + (dir / "foreign.kym") + ": File was not generated from: Kymata V2.0\n";
    CliRun r = Cli(dir, {"info", dir / "foreign.kym"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, refusal);
    r = Cli(dir, {"convert", dir / "foreign.kym", dir / "out.json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, refusal);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.json"));

    // Putting the 2 back lets the file pass the version check, so the cut at 52 bytes is what gets
    // refused.
    auto shortFile = foreign;
    shortFile.resize(52);
    shortFile[35] = '2';
    testing::WriteBytes(dir / "short.kym", shortFile);
    r = Cli(dir, {"info", dir / "short.kym"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("ends early"), std::string::npos) << r.err;

    r = Cli(dir, {"info", dir / "missing.kym"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;
}

TEST(Cli, ConvertRoundTripsByteForByte) {
    ScratchDir dir;
    const auto bytes = testing::RichKymBytes();
    // The mixed-case endings here and in mid.Json check that case does not matter when the format
    // is chosen.
    testing::WriteBytes(dir / "in.KYM", bytes);
    ASSERT_EQ(Cli(dir, {"convert", dir / "in.KYM", dir / "mid.Json"}).status, 0);
    ASSERT_EQ(Cli(dir, {"convert", dir / "mid.Json", dir / "out.kym"}).status, 0);
    EXPECT_EQ(ReadBytes(dir.path() / "out.kym"), bytes);
    // Input and output are the same file, so the model must be read completely before the file is
    // overwritten.
    ASSERT_EQ(Cli(dir, {"convert", dir / "out.kym", dir / "out.kym"}).status, 0);
    EXPECT_EQ(ReadBytes(dir.path() / "out.kym"), bytes);
}

} // namespace
} // namespace kymata
