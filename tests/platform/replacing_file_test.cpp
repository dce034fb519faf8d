// SPDX-License-Identifier: GPL-3.0-or-later
// A replacement beside its target keeps within the file-name limit.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kymata {
namespace {

using namespace platform;

namespace fs = std::filesystem;

TEST(ReplacingFile, LongNamesSaveAndTheTemporaryNameStaysWithinTheLimit) {
    // mkdtemp writes the folder's final name over the X's, so it needs this writable string.
    std::string t = (fs::temp_directory_path() / "kymata-replace-XXXXXX").string();
    const fs::path dir = mkdtemp(t.data());
    const std::string two = "\xC3\xA9"; // "é", two bytes
    // Each name is a legal target, but the temporary one adds a leading dot, ".tmp-", a process id
    // and a number. At 250 bytes the dot and ".tmp-" alone make 256, so the name must be
    // shortened.
    const std::string names[] = {
        std::string(244, 'a'),
        std::string(250, 'b'),
        std::string(255, 'c'),
        std::string(1, 'd') +
            [&] {
                std::string s;
                // Ends at exactly 254 bytes, 127 characters, so the substr drops nothing; the
                // leading 'd' makes it 255 and puts every two-byte character at an odd offset.
                while (s.size() < 254)
                    s += two;
                return s;
            }()
                .substr(0, 254),
    };
    for (const std::string& name : names) {
        const std::string target = (dir / name).string();
        ReplacingFile file;
        std::string error;
        ASSERT_TRUE(file.Open(target, &error)) << name.size() << ": " << error;
        // The byte before ".tmp-" shows where the cut fell: 0xC3 & 0xC0 is 0xC0, a character that
        // lost its second byte, while 0xA9 gives 0x80 and passes.
        const std::string temp = fs::path(file.temporaryPath()).filename().string();
        EXPECT_LE(temp.size(), 255u);
        // Cut between characters, never inside one.
        EXPECT_NE(static_cast<unsigned char>(temp[temp.find(".tmp-") - 1]) & 0xC0, 0xC0u) << temp;
        ASSERT_TRUE(file.Write("sound", 5, &error)) << error;
        ASSERT_TRUE(file.Commit(&error)) << error;
        std::ifstream in(target);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "sound") << name.size();
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, std::size(names)); // no temporary file left
    fs::remove_all(dir);
}

// A save into a folder removes what killed saves left there: temporary files
// whose process is gone, and only those.
TEST(ReplacingFile, TheNextSaveRemovesTemporaryFilesOfKilledProcesses) {
    std::string t = (fs::temp_directory_path() / "kymata-replace-XXXXXX").string();
    const fs::path dir = mkdtemp(t.data());
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // Until it is reaped, an exited child still occupies its process id and could pass for a
    // running one.
    waitpid(child, nullptr, 0); // gone now
    const std::string dead = std::to_string(child), alive = std::to_string(getpid());
    auto make = [&](const std::string& name, bool old) {
        std::ofstream(dir / name) << "half a sound";
        if (!old) return;
        // Leaves the access time alone and sets the modification time one hour back.
        const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
        utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
    };
    // Each kept row misses just one condition for removal: a dead process, some age, or the exact
    // name form.
    const struct {
        std::string name;
        bool old;
        bool removed;
    } cases[] = {
        {".song.wav.tmp-" + dead + "-0", true, true},
        {".other.kym.tmp-" + dead + "-17", true, true},
        {".song.wav.tmp-" + alive + "-3", true, false},  // its process runs
        {".song.wav.tmp-" + dead + "-1", false, false},  // written a moment ago
        {"song.wav.tmp-" + dead + "-2", true, false},    // not a name we give
        {".song.wav.tmp-" + dead + "-x", true, false},   // nor this
        {".song.wav.tmp-" + dead + "-4-5", true, false}, // nor this
    };
    for (const auto& c : cases)
        make(c.name, c.old);
    make("kept.txt", true);
    // The name fits and the target is an old regular file, so a check that follows links would
    // mistake this for a leftover.
    fs::create_symlink(dir / "kept.txt", dir / (".link.tmp-" + dead + "-6"));

    ReplacingFile file;
    std::string error;
    // Only song.wav is saved, yet the leftover of other.kym must go too: the clean-up covers the
    // folder, not just this target.
    ASSERT_TRUE(file.Open((dir / "song.wav").string(), &error)) << error;
    ASSERT_TRUE(file.Write("sound", 5, &error)) << error;
    ASSERT_TRUE(file.Commit(&error)) << error;
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_symlink(dir / (".link.tmp-" + dead + "-6")));
    EXPECT_TRUE(fs::exists(dir / "kept.txt"));
    fs::remove_all(dir);
}

} // namespace
} // namespace kymata
