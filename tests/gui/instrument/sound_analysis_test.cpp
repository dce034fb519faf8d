// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces behind the Sound window's pictures: the min/max pyramid against
// the samples themselves, the spectrum against tones of known frequency, and
// the file reader.
#include "gui/instrument/frequency_levels.h"
#include "gui/instrument/min_max_pyramid.h"
#include "gui/instrument/sound_data.h"
#include "tests/gui/instrument/sound_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kymata {
namespace {

MinMax BruteForce(const std::vector<std::int16_t>& s, std::int64_t a, std::int64_t b) {
    MinMax m{INT16_MAX, INT16_MIN};
    for (std::int64_t i = std::max<std::int64_t>(a, 0);
         i < std::min<std::int64_t>(b, std::int64_t(s.size())); ++i) {
        m.min = std::min(m.min, s[std::size_t(i)]);
        m.max = std::max(m.max, s[std::size_t(i)]);
    }
    return m;
}

TEST(MinMaxPyramid, EveryRangeMatchesTheSamples) {
    // A length that is no power of two and no multiple of the base block, so
    // that every level ends in a partial block.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<std::int16_t> samples(64 * 1000 + 37);
    for (auto& s : samples)
        s = std::int16_t(value(random));
    const MinMaxPyramid pyramid(samples);
    const std::int64_t n = std::int64_t(samples.size());
    struct Case {
        std::int64_t a, b;
    } cases[] = {{0, n},    {0, 1},       {5, 6},       {0, 64},     {1, 63},
                 {63, 129}, {64, 128},    {100, 10000}, {n - 37, n}, {n - 100, n + 50},
                 {-20, 30}, {4096, 8192}, {4095, 8193}, {777, 777},  {n / 3, 2 * n / 3}};
    for (const Case& c : cases) {
        const MinMax got = pyramid.range(c.a, c.b);
        const MinMax want = BruteForce(samples, c.a, c.b);
        EXPECT_EQ(got.min, want.min) << c.a << ".." << c.b;
        EXPECT_EQ(got.max, want.max) << c.a << ".." << c.b;
    }
    std::uniform_int_distribution<std::int64_t> at(0, n);
    for (int i = 0; i < 2000; ++i) {
        std::int64_t a = at(random), b = at(random);
        if (a > b) std::swap(a, b);
        const MinMax got = pyramid.range(a, b);
        const MinMax want = BruteForce(samples, a, b);
        ASSERT_EQ(got.min, want.min) << a << ".." << b;
        ASSERT_EQ(got.max, want.max) << a << ".." << b;
    }
}

TEST(MinMaxPyramid, ColumnsCoverTheViewAndStopAtTheEnd) {
    std::vector<std::int16_t> samples(10000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(i % 200 - 100);
    samples[5003] = 30000;
    const MinMaxPyramid pyramid(samples);
    std::vector<MinMax> columns;
    // 200 frames (one period) a pixel from frame 5000: the spike is in pixel 0.
    pyramid.columns(5000.0, 200.0, 30, columns);
    ASSERT_EQ(columns.size(), 30u);
    EXPECT_EQ(columns[0].max, 30000);
    EXPECT_EQ(columns[1].max, 99);
    EXPECT_EQ(columns[1].min, -100);
    // Pixels 25 and on lie past the end.
    EXPECT_LE(columns[24].min, columns[24].max);
    EXPECT_GT(columns[25].min, columns[25].max);
    // Zoomed past one sample a pixel, each pixel still shows its sample.
    pyramid.columns(5003.0, 0.25, 4, columns);
    for (const MinMax& m : columns)
        EXPECT_EQ(m.max, 30000);
}

TEST(FrequencyLevels, TonesPeakAtTheirFrequencyAndLevel) {
    constexpr int kRate = 48000;
    const auto samples = testing::Tone({{440.0, 0.5}, {3150.0, 0.05}}, kRate, kRate * 2);
    const FrequencyLevels s = ComputeSpectrum(samples, kRate);
    ASSERT_GT(s.binHz, 0.0);
    EXPECT_EQ(SpectrumSize(kRate * 2), 32768);
    auto peakNear = [&](double hz) {
        const auto lo = std::size_t((hz * 0.9) / s.binHz), hi = std::size_t((hz * 1.1) / s.binHz);
        std::size_t best = lo;
        for (std::size_t b = lo; b <= hi; ++b)
            if (s.db[b] > s.db[best]) best = b;
        return best;
    };
    const std::size_t a = peakNear(440.0), b = peakNear(3150.0);
    EXPECT_NEAR(a * s.binHz, 440.0, s.binHz);
    EXPECT_NEAR(b * s.binHz, 3150.0, s.binHz);
    // A half-scale sine is -6 dB, a twentieth -26 dB (the window's scalloping
    // loses up to 1.4 dB between bins).
    EXPECT_NEAR(s.db[a], -6.0, 1.5);
    EXPECT_NEAR(s.db[b], -26.0, 1.5);
    // Far from both the floor is far down.
    EXPECT_LT(s.db[std::size_t(10000.0 / s.binHz)], -90.0);
}

TEST(FrequencyLevels, ShortAndSilentSounds) {
    const FrequencyLevels empty = ComputeSpectrum({}, 48000);
    EXPECT_EQ(empty.db.size(), 1024u / 2 + 1);
    EXPECT_EQ(*std::max_element(empty.db.begin(), empty.db.end()), -200.0f);
    const FrequencyLevels silent = ComputeSpectrum(std::vector<std::int16_t>(5000, 0), 48000);
    EXPECT_EQ(*std::max_element(silent.db.begin(), silent.db.end()), -200.0f);
    // Shorter than the smallest frame: zero-padded, the tone still shows.
    const FrequencyLevels shortTone =
        ComputeSpectrum(testing::Tone({{1000.0, 0.5}}, 48000, 700), 48000);
    const auto peak = std::max_element(shortTone.db.begin(), shortTone.db.end());
    EXPECT_NEAR((peak - shortTone.db.begin()) * shortTone.binHz, 1000.0, 2 * shortTone.binHz);
}

TEST(SoundData, ReadsStereoFilesAndRefusesOthers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("t.wav").toStdString();
    const auto left = testing::Tone({{100.0, 0.5}}, 22050, 3000);
    const auto right = testing::Tone({{200.0, 0.25}}, 22050, 3000);
    ASSERT_TRUE(testing::WriteStereoWav(path, 22050, left, right));
    SoundData sound;
    std::string error;
    ASSERT_TRUE(LoadSound(path, sound, &error)) << error;
    EXPECT_EQ(sound.sampleRate, 22050);
    EXPECT_EQ(sound.left, left);
    EXPECT_EQ(sound.right, right);

    const std::string junk = dir.filePath("junk.wav").toStdString();
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("RIFF....WAVEnot really", f);
        std::fclose(f);
    }
    EXPECT_FALSE(LoadSound(junk, sound, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(sound.frames(), 0);
    EXPECT_FALSE(LoadSound(dir.filePath("missing.wav").toStdString(), sound, &error));
}

} // namespace
} // namespace kymata
