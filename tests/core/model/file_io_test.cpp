// SPDX-License-Identifier: GPL-3.0-or-later
// Copying a file into place in blocks, and what that costs in memory.
#include "core/model/file_io.h"
#include "tests/core/model/sample_model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace kymata {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;

// A line "Name:  N kB" of /proc/self/status, in bytes; -1 when missing.
long long StatusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(name + ":", 0) != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        long long kb = -1;
        fields >> kb;
        return kb * 1024;
    }
    return -1;
}

// Starts counting the peak resident memory afresh; false where the kernel
// does not allow it.
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return !clear.fail();
}

TEST(FileIo, CopyIntoPlaceIsExactAndFollowsLinks) {
    ScratchDir dir;
    std::vector<std::uint8_t> bytes(3'000'001);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    testing::WriteBytes(dir / "source", bytes);
    testing::WriteBytes(dir / "old", {1, 2, 3});
    std::filesystem::create_symlink("old", dir.path() / "link");
    std::string error;
    ASSERT_TRUE(ReplaceFileWithCopy(dir / "link", dir / "source", &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link"));
    EXPECT_EQ(ReadBytes(dir / "old"), bytes);
    ASSERT_TRUE(ReplaceFileWithCopy(dir / "fresh", dir / "old", &error)) << error;
    EXPECT_EQ(ReadBytes(dir / "fresh"), bytes);

    EXPECT_FALSE(ReplaceFileWithCopy(dir / "x", dir / "missing", &error));
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    EXPECT_FALSE(ReplaceFileWithCopy(dir / "x", dir.path().string(), &error));
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// The rendered sound of a long render is copied in blocks: memory does not
// grow with the file (reading it whole took 279 MB for 1600 s of sound).
TEST(FileIo, CopyIntoPlaceKeepsMemoryFlat) {
    ScratchDir dir;
    constexpr long long kFileBytes = 160ll << 20;
    constexpr long long kBound = 64ll << 20;
    {
        std::ofstream grow(dir / "large.wav", std::ios::binary);
        grow.seekp(kFileBytes - 1);
        grow.put('\x01');
    }
    if (!ResetPeakMemory()) GTEST_SKIP() << "the peak resident memory cannot be reset here";
    const long long before = StatusBytes("VmRSS");
    std::string error;
    ASSERT_TRUE(ReplaceFileWithCopy(dir / "copy.wav", dir / "large.wav", &error)) << error;
    const long long peak = StatusBytes("VmHWM");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, kBound) << "peak " << peak << " bytes, " << before << " before";
    EXPECT_EQ(std::filesystem::file_size(dir / "copy.wav"),
              static_cast<std::uintmax_t>(kFileBytes));
}

} // namespace
} // namespace kymata
