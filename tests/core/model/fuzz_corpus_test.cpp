// SPDX-License-Identifier: GPL-3.0-or-later
// Every input the fuzzer ever found troublesome stays in fuzz/corpus and runs
// here through the fuzzer's own checks (which abort on a violation).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kymata {
namespace {

TEST(FuzzCorpus, EveryFileReplays) {
    const std::filesystem::path dir = std::filesystem::path(KYMATA_SOURCE_DIR) / "fuzz/corpus";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace kymata
