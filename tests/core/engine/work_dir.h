// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a test in a fresh directory of its own: the render writes its working
// files to the current directory and ctest runs tests in parallel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kymata::testing {

// Gives each test an empty directory as its current directory and puts the old one back
// afterwards. A derived fixture that overrides SetUp or TearDown has to call the versions here,
// SetUp before it creates files and TearDown after its own cleanup. The static helpers read and
// write whole files, pick little-endian numbers out of their bytes and build small WAV files, so a
// test can check a file byte by byte.
class WorkDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kymata-engine-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and pattern holds the real name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leave the directory before it is removed.
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A file that does not exist gives an empty vector, not an error.
    static std::vector<std::uint8_t> ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    static std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
        // The top byte is made unsigned before the shift, since 24 places could otherwise reach
        // the sign bit of an int.
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
    }
    // The result is signed: the bytes 00 E0 give -8192.
    static std::int16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
    }
    // A 16-bit stereo PCM WAV file holding the given (left, right) frames.
    static std::vector<std::uint8_t> StereoWave(const std::vector<std::pair<int, int>>& frames,
                                                std::uint32_t rate = 22050) {
        std::vector<std::uint8_t> b;
        auto put = [&b](std::uint32_t v, int bytes) {
            // Low byte first: 22050 is 0x5622 and is stored as 22 56 00 00.
            for (int i = 0; i < bytes; ++i)
                b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
        const auto data = static_cast<std::uint32_t>(frames.size() * 4);
        tag("RIFF");
        put(data + 36, 4);
        tag("WAVE");
        tag("fmt ");
        put(16, 4);
        put(1, 2);
        put(2, 2);
        put(rate, 4);
        put(rate * 4, 4);
        put(4, 2);
        put(16, 2);
        tag("data");
        put(data, 4);
        for (auto [l, r] : frames) {
            // The cast keeps the two's complement bits, so -7 is stored as F9 FF.
            put(static_cast<std::uint16_t>(l), 2);
            put(static_cast<std::uint16_t>(r), 2);
        }
        return b;
    }

    std::filesystem::path dir_;

private:
    std::filesystem::path previous_;
};

} // namespace kymata::testing
