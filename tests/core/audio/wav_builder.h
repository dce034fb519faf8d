// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds WAV file bytes for the audio tests, with knobs for the faults they need.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kymata::testing {

struct WavSpec {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 2;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint32_t formatLength = 16; // L; longer than 16 pads the format chunk
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    std::string chunkBeforeData;       // e.g. "LIST": one 4-byte chunk before "data"
    std::uint32_t dataBytes = 0;       // D as written in the data chunk header
    std::vector<std::uint8_t> samples; // the bytes that follow, may differ from D
};

inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::vector<std::uint8_t> BuildWav(const WavSpec& s) {
    std::vector<std::uint8_t> out;
    out.insert(out.end(), s.riff.begin(), s.riff.end());
    Put32(out, static_cast<std::uint32_t>(36 + s.samples.size()));
    out.insert(out.end(), s.wave.begin(), s.wave.end());
    for (char c : std::string("fmt "))
        out.push_back(static_cast<std::uint8_t>(c));
    Put32(out, s.formatLength);
    const std::uint16_t align = static_cast<std::uint16_t>(s.channels * s.bits / 8);
    Put16(out, s.formatTag);
    Put16(out, s.channels);
    Put32(out, s.rate);
    Put32(out, s.rate * align);
    Put16(out, align);
    Put16(out, s.bits);
    for (std::uint32_t i = 16; i < s.formatLength; ++i)
        out.push_back(0);
    if (!s.chunkBeforeData.empty()) {
        out.insert(out.end(), s.chunkBeforeData.begin(), s.chunkBeforeData.end());
        Put32(out, 4);
        Put32(out, 0);
    }
    for (char c : std::string("data"))
        out.push_back(static_cast<std::uint8_t>(c));
    Put32(out, s.dataBytes);
    out.insert(out.end(), s.samples.begin(), s.samples.end());
    return out;
}

// A spec whose D matches n sample bytes counting up from 0.
inline WavSpec WithSamples(WavSpec s, std::size_t n) {
    s.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        s.samples[i] = static_cast<std::uint8_t>(i * 7 + 3);
    s.dataBytes = static_cast<std::uint32_t>(n);
    return s;
}

// A file in a per-test temporary folder, removed with the object.
class TempWav {
public:
    explicit TempWav(const std::vector<std::uint8_t>& bytes, const std::string& name = "t.wav") {
        dir_ = std::filesystem::temp_directory_path() /
               ("kymata-audio-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                std::to_string(counter()++));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / name).string();
        std::ofstream f(path_, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    ~TempWav() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempWav(const TempWav&) = delete;
    TempWav& operator=(const TempWav&) = delete;
    const std::string& path() const { return path_; }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path dir_;
    std::string path_;
};

} // namespace kymata::testing
