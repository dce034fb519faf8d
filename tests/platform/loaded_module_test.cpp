// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/loaded_module.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kymata {
namespace {

using namespace platform;

TEST(LoadedModule, AMissingLibraryOrSymbolIsRefusedWithTheReason) {
    LoadedModule module;
    std::string why;
    // Asked before any Open has succeeded, so there is no library to search, yet a reason must
    // still be given. Clearing it afterwards makes the next check see only what Open wrote.
    EXPECT_EQ(module.Symbol("anything", &why), nullptr);
    EXPECT_FALSE(why.empty());
    why.clear();
    EXPECT_FALSE(module.Open("/nonexistent-folder/no-such-library.so", &why));
    EXPECT_NE(why.find("no-such-library.so"), std::string::npos) << why;

    // The C library is always there to be opened; a name it lacks is refused.
    ASSERT_TRUE(module.Open("libc.so.6", &why)) << why;
    EXPECT_NE(module.Symbol("strlen", &why), nullptr);
    why.clear();
    // The reason was emptied after the successful lookup, so text found below can only come from
    // this failing one.
    EXPECT_EQ(module.Symbol("kymata_no_such_symbol", &why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST(LoadedModule, ExecutableFolderHoldsThisProgram) {
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    // Tied to the test binary's file name: renaming that target breaks this check.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "test_platform"));
}

} // namespace
} // namespace kymata
