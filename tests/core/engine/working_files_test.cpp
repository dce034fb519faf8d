// SPDX-License-Identifier: GPL-3.0-or-later
// The working files KYMTEMP.TMP and KYMTEMP.WAV: never written through a link,
// and a full disk named as such.
#include "core/engine/engine_arrays.h"
#include "core/engine/render_progress.h"
#include "core/engine/simulation.h"
#include "core/engine/working_folder.h"
#include "tests/core/engine/work_dir.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kymata {
namespace {

namespace fs = std::filesystem;

// Renders a small model into a separate working folder and checks what becomes of the two files
// there when links stand in their place or the space runs out. The fixture sets the working folder
// for the whole process and clears it again after each test. Its Render() hands back the run's
// code and, on request, the detail and the message, which this class catches from report().
class ErrorText : public RenderProgress {
public:
    bool onProgress(int, int, const std::string&) override { return false; }
    void showError(const std::string& message) override { shown = message; }
    std::string shown;
};

class WorkingFiles : public testing::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        model_.masses.insert(testing::MakeMass(1e300, 0.0, 0.0, true));
        model_.masses.insert(testing::MakeMass(30.0, 1.0, 0.0));
        model_.links.insert(testing::MakeLink(1, 0, kLinkNorm, 0.3, 100.0));
        // Both outputs are the free mass 1, so both channels carry sound.
        settings_.setMarkerIndices({0, 0, 1, 1, 0, 0});
        fs::create_directory("work");
        // The folder is given as an absolute path, so it does not depend on the current directory.
        SetWorkingFolder((fs::current_path() / "work").string());
    }
    void TearDown() override {
        // The setting outlives the test, so it is cleared before the base class deletes the
        // directory it names.
        SetWorkingFolder({});
        WorkDirTest::TearDown();
    }
    // Renders seconds of the model into the working folder; the run's code.
    int Render(double seconds, ErrorText* shown = nullptr, std::string* detail = nullptr) {
        auto arrays = EngineArrays::allocate();
        // -1 marks a model that could not be loaded, so that no render takes place.
        if (!arrays || arrays->loadModel(22050, model_, settings_) != LoadResult::kOk) return -1;
        RenderOptions options;
        options.sampleRate = 22050;
        options.renderLength = seconds;
        Simulation simulation(options, *arrays, nullptr, "bell", "");
        const int code = simulation.renderToFile();
        if (shown) simulation.report(shown);
        if (detail) *detail = simulation.errorDetail();
        return code;
    }

    Model model_;
    SettingsBlock settings_;
};

TEST_F(WorkingFiles, ALinkWhereAWorkingFileGoesIsRemovedNotFollowed) {
    WriteAll("precious.txt", {'k', 'e', 'e', 'p'});
    // The link needs an absolute target; a relative one would be resolved from work/, where
    // precious.txt does not lie.
    fs::create_symlink(fs::current_path() / "precious.txt", "work/KYMTEMP.TMP");
    fs::create_symlink(fs::current_path() / "precious.txt", "work/KYMTEMP.WAV");
    ASSERT_EQ(Render(0.1), kRenderOk);
    EXPECT_EQ(ReadAll("precious.txt"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    for (const char* name : {"work/KYMTEMP.TMP", "work/KYMTEMP.WAV"}) {
        // symlink_status looks at the name itself, while status would follow a link and report its
        // target.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name))) << name;
        EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
    }
    EXPECT_EQ(ReadAll("work/KYMTEMP.WAV").size(), 44u + 2205u * 4u);
}

// A render into a working folder on a file system of 64 kB, mounted in a mount
// namespace of a child process of its own (as root, or in a user namespace
// where the system allows them).
TEST_F(WorkingFiles, AFullDiskIsNamedBelowTheSystemsMessage) {
    // The mount is made in a child, so the test process keeps its own view of the file system.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool root = geteuid() == 0;
        // Without root, a new user namespace is what gives the child the right to mount. Making
        // the mounts private then keeps the small file system from spreading outside.
        if (unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "work", "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        ErrorText shown;
        std::string detail;
        // 10 s make 220500 frames of 16 bytes, about 3.5 MB, so the samples file overruns 64 kB
        // early in the run.
        const int code = Render(10.0, &shown, &detail);
        const std::string folder = (fs::current_path() / "work").string();
        const std::string expected = "not enough room for the working files in " + folder;
        const bool ok = code == kRenderTempInvalid && detail == expected &&
                        shown.shown == "Temp. File not valid!\n" + expected;
        if (!ok)
            std::fprintf(stderr, "code %d, detail \"%s\", shown \"%s\"\n", code, detail.c_str(),
                         shown.shown.c_str());
        // _exit does not flush the streams, so this is done by hand. It also skips the fixture's
        // TearDown, which would delete the directory the parent still uses.
        std::fflush(stderr);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 77 is the child's sign that the mount was refused, which skips the test instead of failing
    // it.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no small file system can be mounted here (needs root, or user "
                        "namespaces)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace kymata
