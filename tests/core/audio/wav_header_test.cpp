// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audio/wav_header.h"
#include "tests/core/audio/wav_builder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kymata {
namespace {

using testing::BuildWav;
using testing::TempWav;
using testing::WavSpec;
using testing::WithSamples;

// Checks the WAV header readers against well-formed and damaged files. A WavSpec describes a file,
// BuildWav turns it into bytes, and the bytes reach the code through a TempWav on disk or a string
// stream. The parameterised suite expects one and the same code from the path check, the path
// reader and the stream reader. The single tests cover missing paths, the format fields, the
// stream position and the caller's header after a failure.
std::string AsString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct HeaderCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int code;
};

// Starts from one good file with 10 sample bytes and changes one thing per case, so a wrong code
// points at that one spot.
std::vector<HeaderCase> HeaderCases() {
    WavSpec good = WithSamples({}, 10);
    WavSpec list = good;
    list.chunkBeforeData = "LIST";
    WavSpec floatTag = good;
    floatTag.formatTag = 3;
    WavSpec notRiff = good;
    notRiff.riff = "RIFX";
    WavSpec notWave = good;
    notWave.wave = "AVI ";
    WavSpec extended = good;
    extended.formatLength = 18;
    // L so large that 20 + L wraps around in 32 bits to offset 4.
    std::vector<std::uint8_t> hugeLength = BuildWav(good);
    // The length is little-endian, so these four bytes give L = 0xFFFFFFF0, and 20 + L is 2^32 +
    // 4.
    hugeLength[16] = 0xF0;
    hugeLength[17] = hugeLength[18] = hugeLength[19] = 0xFF;
    std::vector<std::uint8_t> cutHeader = BuildWav(good);
    // 30 bytes end inside the format fields, which start at offset 20.
    cutHeader.resize(30);
    std::vector<std::uint8_t> cutChunk = BuildWav(good);
    // 40 bytes keep the data chunk's tag at 36 to 39 but lose the size that follows it.
    cutChunk.resize(40);
    return {
        {"Pcm", BuildWav(good), kPlayOk},
        {"LongerFormatChunk", BuildWav(extended), kPlayOk},
        {"ListBeforeData", BuildWav(list), kPlayNotPcm},
        {"NotPcm", BuildWav(floatTag), kPlayNotPcm},
        {"NotRiff", BuildWav(notRiff), kPlayNotPcm},
        {"NotWave", BuildWav(notWave), kPlayNotPcm},
        {"FormatLengthPastEnd", hugeLength, kPlayNotPcm},
        {"HeaderCutShort", cutHeader, kPlayNotPcm},
        {"DataChunkHeaderCutShort", cutChunk, kPlayNotPcm},
        {"Empty", {}, kPlayNotPcm},
    };
}

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class WavHeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WavHeaderCheck, FileAndStreamAgree) {
    const HeaderCase& c = GetParam();
    TempWav file(c.bytes);
    EXPECT_EQ(CheckWaveFile(file.path()), c.code);
    WaveHeader header;
    EXPECT_EQ(ReadWaveHeader(file.path(), header), c.code);
    std::istringstream in(AsString(c.bytes));
    std::uint32_t d = 12345;
    EXPECT_EQ(ReadStreamWaveHeader(in, d), c.code);
    if (c.code == kPlayOk) {
        EXPECT_EQ(d, 10u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WavHeaderCheck, ::testing::ValuesIn(HeaderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavHeader, MissingFileIsNotFound) {
    WaveHeader header;
    EXPECT_EQ(CheckWaveFile("/nonexistent/kymata/none.wav"), kPlayFileNotFound);
    EXPECT_EQ(ReadWaveHeader("/nonexistent/kymata/none.wav", header), kPlayFileNotFound);
    EXPECT_EQ(CheckWaveFile(KYMATA_SOURCE_DIR), kPlayFileNotFound); // a folder
}

TEST(WavHeader, AccessorsReadTheFormatFields) {
    WavSpec s = WithSamples({}, 4);
    s.channels = 1;
    s.rate = 44100;
    s.bits = 8;
    TempWav file(BuildWav(s));
    WaveHeader h;
    ASSERT_EQ(ReadWaveHeader(file.path(), h), kPlayOk);
    EXPECT_EQ(h.formatLength(), 16u);
    EXPECT_EQ(h.formatTag(), 1);
    EXPECT_EQ(h.channels(), 1);
    EXPECT_EQ(h.samplesPerSec(), 44100u);
    // One channel of 8 bits makes a block of 1 byte, so the byte rate equals the sample rate.
    EXPECT_EQ(h.avgBytesPerSec(), 44100u);
    EXPECT_EQ(h.blockAlign(), 1);
    EXPECT_EQ(h.bitsPerSample(), 8);
}

TEST(WavHeader, StreamIsLeftAtFirstSampleEvenAfterAnEarlierReadHitTheEnd) {
    WavSpec s = WithSamples({}, 6);
    s.formatLength = 20; // data chunk at 40, first sample at 48
    const std::string bytes = AsString(BuildWav(s));
    std::istringstream in(bytes);
    char sink[256];
    // The stream holds 48 + 6 = 54 bytes, so asking for 256 sets both eof and fail. The reader has
    // to clear that state before it can go back to the header.
    in.read(sink, sizeof sink);
    ASSERT_TRUE(in.eof() && in.fail());
    std::uint32_t d = 0;
    ASSERT_EQ(ReadStreamWaveHeader(in, d), kPlayOk);
    EXPECT_EQ(d, 6u);
    // tellg gives -1 on a failed stream, so this also shows that the state was cleared.
    EXPECT_EQ(static_cast<std::streamoff>(in.tellg()), 48);
    char first = 0;
    in.read(&first, 1);
    EXPECT_EQ(static_cast<std::uint8_t>(first), s.samples[0]);
}

TEST(WavHeader, FailedReadLeavesTheCallersHeaderAlone) {
    WavSpec s = WithSamples({}, 2);
    s.chunkBeforeData = "LIST";
    TempWav file(BuildWav(s));
    WaveHeader h;
    // A header copied from the file would put 'R' into byte 0, so finding 0xAB there afterwards
    // means the caller's bytes were not replaced.
    h.bytes.fill(0xAB);
    EXPECT_EQ(ReadWaveHeader(file.path(), h), kPlayNotPcm);
    EXPECT_EQ(h.bytes[0], 0xAB);
}

} // namespace
} // namespace kymata
