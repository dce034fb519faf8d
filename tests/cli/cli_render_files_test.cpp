// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli render and its files: the private working folder, Ctrl-C, and
// targets and inputs that are not plain files.
#include "core/engine/simulation.h"
#include "tests/cli/cli_render_fixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace kymata {
namespace {

namespace fs = std::filesystem;
using testing::CliRenderTest;

// The working folder of a run that is still going (one not in known), once it
// has written samples there.
fs::path WaitForSamples(const std::function<std::vector<fs::path>()>& folders,
                        const std::vector<fs::path>& known) {
    for (int i = 0; i < 400; ++i) {
        for (const fs::path& f : folders()) {
            std::error_code ec;
            if (std::find(known.begin(), known.end(), f) == known.end() &&
                fs::file_size(f / kTempSamplesFile, ec) > 0 && !ec)
                return f;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return {};
}

class CliRenderFilesTest : public CliRenderTest {
protected:
    // Starts a render of the largest model for an hour and waits until it has
    // written samples into its working folder, which it returns.
    fs::path StartLongRender(pid_t* pid) {
        Model large;
        SettingsBlock settings;
        testing::LargestModel(large, settings);
        settings.renderOptions.renderLength = 3600.0;
        Save("large.kym", large, settings);
        const std::vector<fs::path> known = WorkFolders();
        *pid = Spawn({"render", "large.kym", "large.wav"}, "err.txt");
        return WaitForSamples([this] { return WorkFolders(); }, known);
    }
    static int Wait(pid_t pid) {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return status;
    }
};

TEST_F(CliRenderFilesTest, WorkingFilesLiveInAPrivateFolderGoneAtExit) {
    ASSERT_EQ(Run("render bell.kym out.wav"), 0) << err_;
    EXPECT_EQ(ReadAll("out.wav").size(), 44u + 4 * 2205);
    EXPECT_FALSE(fs::exists(kTempSamplesFile));
    EXPECT_FALSE(fs::exists(kTempWaveFile));
    // The program's folder stays, readable by its user only; its own is gone.
    EXPECT_EQ(fs::status(runtime_ / "kymata").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(WorkFolders().empty());

    // A folder where the working files cannot be is no reason to fail any more.
    fs::create_directory("locked");
    fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
    std::filesystem::current_path("locked");
    EXPECT_EQ(Run("render ../bell.kym ../again.wav"), 0) << err_;
    std::filesystem::current_path("..");
    fs::permissions("locked", fs::perms::owner_all);
}

// Two runs in one folder each get their own sound (they shared KYMTEMP.* before).
TEST_F(CliRenderFilesTest, RunsSideBySideKeepTheirOwnSound) {
    Model other = model_;
    other.links[0].stiffness = 3.0;
    settings_.renderOptions.renderLength = 3.0;
    Save("a.kym", model_, settings_);
    Save("b.kym", other, settings_);
    ASSERT_EQ(Run("render a.kym a-alone.wav"), 0) << err_;
    ASSERT_EQ(Run("render b.kym b-alone.wav"), 0) << err_;
    const pid_t a = Spawn({"render", "a.kym", "a.wav"}, "a.txt");
    const pid_t b = Spawn({"render", "b.kym", "b.wav"}, "b.txt");
    EXPECT_EQ(Wait(a), 0) << Text("a.txt");
    EXPECT_EQ(Wait(b), 0) << Text("b.txt");
    EXPECT_EQ(ReadAll("a.wav"), ReadAll("a-alone.wav"));
    EXPECT_EQ(ReadAll("b.wav"), ReadAll("b-alone.wav"));
    EXPECT_NE(ReadAll("a.wav"), ReadAll("b.wav"));
}

TEST_F(CliRenderFilesTest, CtrlCStopsTheRunAndLeavesNothing) {
    pid_t pid = 0;
    const fs::path folder = StartLongRender(&pid);
    ASSERT_FALSE(folder.empty()) << Text("err.txt");
    kill(pid, SIGINT);
    const int status = Wait(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string err = Text("err.txt");
    EXPECT_NE(err.find("render stopped"), std::string::npos) << err;
    EXPECT_EQ(err.find("Temp. File not valid!"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists("large.wav"));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(WorkFolders().empty());
}

// A run that is killed leaves its folder; the next run removes it, and only it.
TEST_F(CliRenderFilesTest, LeftoversOfAKilledRunGoAtTheNextStart) {
    pid_t pid = 0;
    const fs::path killed = StartLongRender(&pid);
    ASSERT_FALSE(killed.empty()) << Text("err.txt");
    kill(pid, SIGKILL);
    Wait(pid);
    ASSERT_TRUE(fs::exists(killed / kTempSamplesFile));

    // A run still going keeps its folder meanwhile.
    const fs::path alive = StartLongRender(&pid);
    ASSERT_FALSE(alive.empty());
    ASSERT_EQ(Run("render bell.kym out.wav"), 0) << err_;
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(alive / kTempSamplesFile));
    kill(pid, SIGINT);
    Wait(pid);
}

// Devices, FIFOs and sockets at the target are refused and left as they were;
// a link is written through; a name of up to 255 bytes saves.
TEST_F(CliRenderFilesTest, TargetsThatAreNotPlainFiles) {
    ASSERT_EQ(mkfifo("fifo.kym", 0644), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket.kym");
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A device node of our own (as /dev/null); only where we may make one.
    const bool device = mknod("device.kym", S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::vector<std::string> targets{"fifo.kym", "socket.kym"};
    if (device) targets.push_back("device.kym");
    for (const std::string& target : targets) {
        struct stat before {};
        ASSERT_EQ(lstat(target.c_str(), &before), 0);
        for (const std::string& args :
             {"render bell.kym " + target, "convert bell.kym " + target, "new " + target}) {
            EXPECT_EQ(Run(args), 5) << args;
            EXPECT_NE(err_.find("it is not a regular file"), std::string::npos) << args << err_;
        }
        struct stat after {};
        ASSERT_EQ(lstat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << target;
        EXPECT_EQ(after.st_mode, before.st_mode) << target;
    }
    close(sock);

    fs::create_directory("sounds");
    fs::create_symlink("sounds/real.wav", "link.wav"); // to a file not there yet
    ASSERT_EQ(Run("render bell.kym link.wav"), 0) << err_;
    EXPECT_TRUE(fs::is_symlink("link.wav"));
    EXPECT_EQ(ReadAll("sounds/real.wav").size(), 44u + 4 * 2205);
    ASSERT_EQ(Run("render bell.kym link.wav --length 0.05"), 0) << err_;
    EXPECT_TRUE(fs::is_symlink("link.wav"));
    EXPECT_EQ(ReadAll("sounds/real.wav").size(), 44u + 4 * 1102);

    for (std::size_t length : {244u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".wav";
        ASSERT_EQ(Run("render bell.kym " + name), 0) << length << err_;
        EXPECT_EQ(ReadAll(name).size(), 44u + 4 * 2205);
        ASSERT_EQ(Run("convert bell.kym " + std::string(length - 4, 'k') + ".kym"), 0) << err_;
    }
    // No temporary file was left beside them.
    for (const auto& e : fs::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// Inputs that are not plain files are refused at once instead of blocking.
TEST_F(CliRenderFilesTest, InputsThatAreNotPlainFilesAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo("fifo.wav", 0644), 0);
    ASSERT_EQ(mkfifo("fifo.kym", 0644), 0);
    settings_.renderOptions.setInputFile("fifo.wav");
    Save("driven.kym");
    const struct {
        const char* args;
        int code;
        const char* message;
    } cases[] = {
        {"render bell.kym a.wav --input fifo.wav", 3, "Input File not found!"},
        {"render driven.kym a.wav", 3, "Input File not found!"},
        {"play fifo.wav", 3, "File not found!"},
        {"render fifo.kym a.wav", 2, "not a regular file"},
        {"info fifo.kym", 2, "not a regular file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.args;
        EXPECT_NE(err_.find(c.message), std::string::npos) << c.args << ": " << err_;
    }
    EXPECT_FALSE(fs::exists("a.wav"));
}

} // namespace
} // namespace kymata
