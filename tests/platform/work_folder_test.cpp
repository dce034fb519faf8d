// SPDX-License-Identifier: GPL-3.0-or-later
// The private working folder: its place, its rights, and the removal of
// folders whose processes have gone.
#include "platform/work_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kymata {
namespace {

using namespace platform;

namespace fs = std::filesystem;

struct Scratch {
    fs::path dir;
    Scratch() {
        std::string t = (fs::temp_directory_path() / "kymata-platform-XXXXXX").string();
        dir = mkdtemp(t.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Sets an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_.empty())
            unsetenv(name_);
        else
            setenv(name_, old_.c_str(), 1);
    }

private:
    const char* name_;
    std::string old_;
};

TEST(WorkFolder, OnePerProcessUnderTheCacheThenTheRuntimeFolder) {
    Scratch s;
    const struct {
        const char* runtime; // relative to the scratch folder; null: unset
        const char* cache;
        const char* expected;
    } cases[] = {
        // The working files are large: on the disk, not in the runtime
        // folder's RAM.
        {"run", "cache", "cache/kymata"},
        {"run", nullptr, "home/.cache/kymata"},
        {nullptr, nullptr, "home/.cache/kymata"},
    };
    for (const auto& c : cases) {
        const std::string runtime = c.runtime ? (s.dir / c.runtime).string() : "";
        const std::string cache = c.cache ? (s.dir / c.cache).string() : "";
        EnvVar r("XDG_RUNTIME_DIR", c.runtime ? runtime.c_str() : nullptr);
        EnvVar k("XDG_CACHE_HOME", c.cache ? cache.c_str() : nullptr);
        EnvVar h("HOME", (s.dir / "home").c_str());
        std::string error;
        fs::path made;
        {
            auto folder = WorkFolder::Create(&error);
            ASSERT_TRUE(folder) << error;
            made = folder->path();
            EXPECT_EQ(made.parent_path(), s.dir / c.expected);
            EXPECT_EQ(made.filename().string().rfind("work-" + std::to_string(getpid()) + "-", 0),
                      0u);
            EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
            EXPECT_EQ(fs::status(made.parent_path()).permissions() & fs::perms::all,
                      fs::perms::owner_all);
            // A second one in the same process is a folder of its own.
            auto second = WorkFolder::Create(&error);
            ASSERT_TRUE(second) << error;
            EXPECT_NE(second->path(), made);
            std::ofstream(made / "KYMTEMP.WAV") << "sound";
        }
        EXPECT_FALSE(fs::exists(made)) << c.expected;
    }
}

TEST(WorkFolder, LeftoversOfGoneProcessesAreRemovedAndLiveOnesKept) {
    Scratch s;
    const fs::path parent = s.dir / "kymata";
    std::string error;
    auto alive = WorkFolder::CreateIn(parent.string(), &error);
    ASSERT_TRUE(alive) << error;

    // A process id that cannot exist, without a lock file (killed early).
    fs::create_directories(parent / "work-2147483646-abcdef");
    std::ofstream(parent / "work-2147483646-abcdef/KYMTEMP.TMP") << "samples";
    // Our own id, but its lock is held by nobody (its owner died; the id was reused).
    fs::create_directories(parent / ("work-" + std::to_string(getpid()) + "-zzzzzz"));
    std::ofstream(parent / ("work-" + std::to_string(getpid()) + "-zzzzzz/.lock"));
    // A folder still being made by a live process: no lock file yet.
    const fs::path making = parent / ("work-" + std::to_string(getppid()) + "-making");
    fs::create_directories(making);
    // Someone else's file is no working folder.
    std::ofstream(parent / "notes.txt") << "kept";

    EXPECT_EQ(WorkFolder::RemoveLeftovers(parent.string()), 2);
    EXPECT_TRUE(fs::exists(alive->path()));
    EXPECT_TRUE(fs::exists(making));
    EXPECT_TRUE(fs::exists(parent / "notes.txt"));
    EXPECT_FALSE(fs::exists(parent / "work-2147483646-abcdef"));
    EXPECT_EQ(WorkFolder::RemoveLeftovers(parent.string()), 0);
}

TEST(WorkFolder, RefusesAParentThatIsNotOurs) {
    Scratch s;
    fs::create_directory(s.dir / "real");
    fs::create_directory_symlink(s.dir / "real", s.dir / "link");
    std::string error;
    EXPECT_FALSE(WorkFolder::CreateIn((s.dir / "link").string(), &error));
    EXPECT_NE(error.find("not a folder of this user"), std::string::npos) << error;
    std::ofstream(s.dir / "file");
    EXPECT_FALSE(WorkFolder::CreateIn((s.dir / "file").string(), &error));
}

} // namespace
} // namespace kymata
