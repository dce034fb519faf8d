// SPDX-License-Identifier: GPL-3.0-or-later
// A replacement beside its target keeps within the file-name limit.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace kymata::platform {
namespace {

namespace fs = std::filesystem;

TEST(ReplacingFile, LongNamesSaveAndTheTemporaryNameStaysWithinTheLimit) {
    std::string t = (fs::temp_directory_path() / "kymata-replace-XXXXXX").string();
    const fs::path dir = mkdtemp(t.data());
    const std::string two = "\xC3\xA9"; // "é", two bytes
    const std::string names[] = {
        std::string(244, 'a'),
        std::string(250, 'b'),
        std::string(255, 'c'),
        std::string(1, 'd') +
            [&] {
                std::string s;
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

} // namespace
} // namespace kymata::platform
