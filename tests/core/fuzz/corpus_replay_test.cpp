// SPDX-License-Identifier: GPL-3.0-or-later
// Every input the fuzzers found troublesome stays in their corpus folders and
// runs here through the fuzzer's own checks (which abort on a violation).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int instrument_fuzz_one(const std::uint8_t* data, std::size_t size);
extern "C" int midi_render_fuzz_one(const std::uint8_t* data, std::size_t size);

namespace kymata {
namespace {

using FuzzTarget = int (*)(const std::uint8_t*, std::size_t);

void ReplayFolder(const char* folder, FuzzTarget target) {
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

TEST(FuzzCorpus, InstrumentInputsReplay) {
    ReplayFolder("instrument_corpus", instrument_fuzz_one);
}

TEST(FuzzCorpus, MidiRenderInputsReplay) {
    ReplayFolder("midi_render_corpus", midi_render_fuzz_one);
}

} // namespace
} // namespace kymata
