// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replays every file of a corpus folder under fuzz/ through a fuzz target's own
// checks (which abort on a violation); the target must accept each file (0).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace kymata::testing {

using FuzzTarget = int (*)(const std::uint8_t*, std::size_t);

inline void ReplayCorpus(const char* folder, FuzzTarget target) {
    const std::filesystem::path dir = std::filesystem::path(KYMATA_SOURCE_DIR) / "fuzz" / folder;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(target(bytes.data(), bytes.size()), 0);
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace kymata::testing
