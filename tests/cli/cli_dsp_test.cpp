// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli dsp-stream and dsp-load, whose output other programs read.
#include "core/dsp/converter.h"
#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_program_image.h"
#include "core/model/model_file.h"
#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kymata {
namespace {

namespace fs = std::filesystem;

// Makes a folder of its own for one test and deletes it with all its contents when the test leaves
// scope, also after a failed ASSERT. mkdtemp writes the final name over the X's, so it needs a
// buffer it may change. Pass it by reference: a copy would delete the folder too early.
struct Scratch {
    fs::path dir;
    Scratch() {
        std::string t = (fs::temp_directory_path() / "kymata-dsp-XXXXXX").string();
        dir = mkdtemp(t.data());
    }
    ~Scratch() { fs::remove_all(dir); }
};

using testing::CliRun;

// env: extra environment for the run; by default the board choice is dropped.
CliRun Cli(const Scratch& s, const std::vector<std::string>& args, const char* env = nullptr) {
    // The text given is handed to the env command, so it may hold options and even a wrapper: "-u
    // KYMATA_DSP timeout 20" drops the variable and limits the run to 20 seconds.
    return testing::RunCli(args, s.dir, env ? std::string("env ") + env : "env -u KYMATA_DSP");
}

std::string Hex(std::uint32_t w) {
    // Room for six digits and the zero, enough for a 24-bit word: 0xBC becomes "0000BC".
    char b[8];
    std::snprintf(b, sizeof b, "%06X", static_cast<unsigned>(w));
    return b;
}

void Write(const fs::path& p, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a run opens it. Binary mode keeps \r\n as given.
    std::ofstream(p, std::ios::binary) << text;
}

TEST(CliDspStream, PrintsConverterModelAndCurveTableInOrder) {
    Scratch s;
    Model model;
    model.masses.insert(NewMass(0, 0, true));
    Mass m = NewMass(20, 0, false);
    m.z0 = 2.0;
    model.masses.insert(m);
    model.links.insert(NewLink(0, 1, DefaultCurve()));
    // A moving mass of weight 0 is sent with the coefficient 0, as the engine
    // computes it.
    Mass still = NewMass(40, 0, false);
    still.m = 0.0;
    model.masses.insert(still);
    model.links.insert(NewLink(1, 2, DefaultCurve()));
    SettingsBlock settings;
    settings.converterSettings.volume = -6;
    settings.outputLeft = 1;
    std::string error;
    const fs::path path = s.dir / "m.kym";
    ASSERT_TRUE(SaveModelFile(path.string(), model, settings, &error)) << error;

    std::vector<std::string> expected = {"cmd 26"};
    OutputGains g = OutputGainWords(-6, 60);
    for (std::uint32_t w : {g.left, g.right, ConverterControlWord(settings.converterSettings)})
        expected.push_back(Hex(w));
    expected.push_back("cmd 27");
    for (std::uint32_t w : ModelStream(model, settings, 24000))
        expected.push_back(Hex(w));
    expected.push_back("cmd 28");
    for (std::uint32_t w : CurveTableStream(settings.defaultCurve))
        expected.push_back(Hex(w));

    CliRun run = Cli(s, {"dsp-stream", path.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.lines(), expected);
    CliRun viaEnv = Cli(s, {"dsp-stream", path.string()}, "KYMATA_DSP=emulated");
    EXPECT_EQ(viaEnv.lines(), expected);

    // A model without links sends the converter and the table only.
    model.links.freeAll();
    ASSERT_TRUE(SaveModelFile(path.string(), model, settings, &error));
    CliRun unlinked = Cli(s, {"dsp-stream", path.string()});
    EXPECT_EQ(unlinked.lines().size(), 4u + 1 + 5000);

    CliRun none = Cli(s, {"dsp-stream", "--dsp=none", path.string()});
    EXPECT_EQ(none.status, 4);
    EXPECT_TRUE(none.lines().empty());
    EXPECT_NE(none.err.find("no DSP board"), std::string::npos);
}

TEST(CliDspLoad, PrintsWordsStartAndTheResult) {
    Scratch s;
    // The program file in the resources must give the same words as the built-in image, followed
    // by the two closing lines.
    std::vector<std::string> shipped;
    for (std::uint32_t w : KymataProgramImage())
        shipped.push_back(Hex(w));
    shipped.push_back("start");
    shipped.push_back("ok");
    CliRun ok =
        Cli(s, {"dsp-load", std::string(KYMATA_SOURCE_DIR) + "/src/app/resources/KYMATA.LOD"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.lines(), shipped);

    // Both words still come out before "failed", and the lower-case "a" of the file is printed in
    // upper case.
    Write(s.dir / "bad.lod", "_DATA P 0000\r\n00000a 0000BC\r\n_END\r\n");
    CliRun bad = Cli(s, {"dsp-load", (s.dir / "bad.lod").string()});
    EXPECT_EQ(bad.status, 4);
    EXPECT_EQ(bad.lines(), (std::vector<std::string>{"00000A", "0000BC", "start", "failed"}));

    // A file that cannot be opened never gets as far as "start".
    CliRun missing = Cli(s, {"dsp-load", (s.dir / "none.lod").string()});
    EXPECT_EQ(missing.status, 4);
    EXPECT_EQ(missing.lines(), (std::vector<std::string>{"failed"}));
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);

    // A fill of two words, as the run with a board further down shows. Here there is no board, so
    // no word is printed.
    Write(s.dir / "ok.lod", "_BLOCKDATA P 0000 0002 ABCDEF\n");
    CliRun noBoard = Cli(s, {"dsp-load", "--dsp=none", (s.dir / "ok.lod").string()});
    EXPECT_EQ(noBoard.status, 4);
    EXPECT_EQ(noBoard.lines(), (std::vector<std::string>{"start", "failed"}));

    // A program the board does not run is no success, though every record loaded.
    CliRun foreign = Cli(s, {"dsp-load", (s.dir / "ok.lod").string()});
    EXPECT_EQ(foreign.status, 4);
    EXPECT_EQ(foreign.lines(), (std::vector<std::string>{"ABCDEF", "ABCDEF", "start", "ok"}));
    EXPECT_NE(foreign.err.find("halted"), std::string::npos);

    // Opening a FIFO that has no writer can block for good. Should the command hang, timeout ends
    // it with status 124, which the check for 4 tells from a refusal.
    ASSERT_EQ(mkfifo((s.dir / "fifo.lod").c_str(), 0644), 0);
    CliRun fifo = Cli(s, {"dsp-load", (s.dir / "fifo.lod").string()}, "-u KYMATA_DSP timeout 20");
    EXPECT_EQ(fifo.status, 4);
    EXPECT_EQ(fifo.lines(), (std::vector<std::string>{"failed"}));
    EXPECT_NE(fifo.err.find("not a regular file"), std::string::npos) << fifo.err;

    // An unknown board name is a usage error, status 1, unlike the 4 of a failed load. When it
    // comes from the environment, the message has to name the variable.
    CliRun unknown = Cli(s, {"dsp-load", "--dsp=isa", (s.dir / "ok.lod").string()});
    EXPECT_EQ(unknown.status, 1);
    CliRun unknownEnv = Cli(s, {"dsp-load", (s.dir / "ok.lod").string()}, "KYMATA_DSP=isa");
    EXPECT_EQ(unknownEnv.status, 1);
    EXPECT_NE(unknownEnv.err.find("KYMATA_DSP"), std::string::npos);
}

// A damaged program file of 30 KB whose fills ask for a thousand times what
// the board holds: the first fill that does not fit ends the load, and the
// command's memory stays flat (it kept every word, 541 MB, before).
TEST(CliDspLoad, ADamagedFileCannotAskForMoreThanTheBoardHolds) {
    Scratch s;
    std::string text;
    // Each line is 30 bytes and asks for 0xFFFF = 65535 words, so the whole file asks for about
    // 65.5 million.
    for (int i = 0; i < 1000; ++i)
        text += "_BLOCKDATA P 0000 FFFF 00000A\n";
    Write(s.dir / "damaged.lod", text);
    const std::string out = (s.dir / "out.txt").string();
    const std::string command = "env -u KYMATA_DSP '" + std::string(KYMATA_CLI_PATH) +
                                "' dsp-load '" + (s.dir / "damaged.lod").string() + "' >'" + out +
                                "' 2>'" + (s.dir / "err.txt").string() + "'";
    // Started by hand instead of through Cli because wait4 also reports the peak memory of the
    // run.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit keeps the child from running the exit handlers and
        // flushing the buffers it shares with the test program.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
    std::ifstream printed(out);
    std::size_t lines = 0;
    std::string line, last;
    while (std::getline(printed, line)) {
        ++lines;
        last = line;
    }
    EXPECT_EQ(lines, 65535u + 2); // one fill, "start", "failed"
    EXPECT_EQ(last, "failed");
    // The largest child's peak: a generous bound far below what keeping the
    // words took (ru_maxrss is in kilobytes).
    EXPECT_LT(usage.ru_maxrss, 200L * 1024) << usage.ru_maxrss << " KB";
}

} // namespace
} // namespace kymata