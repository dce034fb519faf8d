// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound window on a ten-minute render (48 kHz stereo): building its
// min/max pyramids once, then drawing the waveform at three zooms and the
// spectrum, as each paint does; and computing the spectrum (on a worker).
#include "gui/instrument/frequency_levels.h"
#include "gui/instrument/frequency_view.h"
#include "gui/instrument/min_max_pyramid.h"
#include "gui/instrument/sound_data.h"
#include "gui/instrument/waveform_view.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace kymata {
namespace {

// Times the painting and analysis behind a sound display, each benchmark working on the same
// synthetic stereo sound, which is made on first use and then shared read-only. The paint
// benchmarks prepare their pyramids or spectra outside the timed loop and draw into an offscreen
// image, so they measure drawing alone. Building the pyramids and computing a spectrum are timed
// on their own.
constexpr int kRate = 48000;
constexpr std::int64_t kFrames = std::int64_t(kRate) * 600;
const QSize kPicture(1200, 360);

// Decaying partials, restruck every two seconds: a render's kind of sound.
const SoundData& TenMinutes() {
    // Built once, since the library may call a benchmark function several times; 28.8 million
    // frames in two 16-bit channels take about 115 MB.
    static const SoundData sound = [] {
        SoundData s;
        s.sampleRate = kRate;
        s.left.resize(std::size_t(kFrames));
        s.right.resize(std::size_t(kFrames));
        for (std::int64_t i = 0; i < kFrames; ++i) {
            // The remainder is taken before dividing, so time restarts at each strike: frame
            // 144000 gives t = 1 s, and the envelope falls from 1 to about 0.018 before the next.
            const double t = double(i % (2 * kRate)) / kRate;
            const double env = std::exp(-2.0 * t);
            const double a = std::sin(2 * std::numbers::pi * 110.0 * t) +
                             0.5 * std::sin(2 * std::numbers::pi * 331.0 * t);
            // The partials sum to at most 1.5 in size, so dividing by 1.5 keeps the peak within
            // 20000 and the cast cannot overflow.
            s.left[std::size_t(i)] = std::int16_t(std::lround(20000.0 * env * a / 1.5));
            s.right[std::size_t(i)] = std::int16_t(std::lround(-18000.0 * env * a / 1.5));
        }
        return s;
    }();
    return sound;
}

void BM_SoundPyramids(benchmark::State& state) {
    const SoundData& sound = TenMinutes();
    for (auto _ : state) {
        // Both channels are built and freed in each pass, so memory allocation counts in the time.
        MinMaxPyramid left(sound.left), right(sound.right);
        benchmark::DoNotOptimize(left.levels() + right.levels());
    }
    state.counters["frames"] = double(kFrames);
}
BENCHMARK(BM_SoundPyramids)->Unit(benchmark::kMillisecond);

// Arg: 1 the whole sound, 100 a hundredth of it, 0 one sample per pixel.
void BM_SoundWaveformPaint(benchmark::State& state) {
    const SoundData& sound = TenMinutes();
    static const MinMaxPyramid left(sound.left), right(sound.right);
    WaveformView view;
    view.resize(kPicture);
    view.setSound(&left, &right, sound.frames(), sound.sampleRate);
    // Zooming by the current frames per pixel brings that figure to one; from the whole sound
    // across 1200 pixels the factor is about 24000.
    if (state.range(0) == 0)
        view.zoomAt(view.framesPerPixel(), 0);
    else if (state.range(0) > 1)
        view.zoomAt(double(state.range(0)), 0);
    view.scrollTo(double(kFrames) / 3);
    // Set after zooming and scrolling, because the middle of the view depends on both.
    view.setCursorFrame(std::int64_t(view.startFrame() + view.visibleFrames() / 2));
    QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.paintWaveform(painter, image.rect());
    }
    state.counters["framesPerPixel"] = view.framesPerPixel();
}
BENCHMARK(BM_SoundWaveformPaint)
    ->ArgName("zoom")
    ->Arg(1)
    ->Arg(100)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void BM_SoundSpectrumPaint(benchmark::State& state) {
    const SoundData& sound = TenMinutes();
    static const FrequencyLevels left = ComputeSpectrum(sound.left, kRate);
    static const FrequencyLevels right = ComputeSpectrum(sound.right, kRate);
    FrequencyView view;
    view.resize(kPicture);
    view.setSampleRate(kRate);
    view.setSpectra(left, right);
    std::vector<double> modes;
    // Slightly stretched partials, from about 110 Hz at k = 1 to about 7095 Hz at k = 40, below
    // half the sample rate.
    for (int k = 1; k <= 40; ++k)
        modes.push_back(110.0 * k * std::sqrt(1.0 + 0.001 * k * k));
    view.setModes(modes);
    QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.paintSpectrum(painter, image.rect());
    }
    state.counters["bins"] = double(left.db.size());
}
BENCHMARK(BM_SoundSpectrumPaint)->Unit(benchmark::kMillisecond);

// One channel only; a stereo sound needs this work twice.
void BM_SoundSpectrumCompute(benchmark::State& state) {
    const SoundData& sound = TenMinutes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeSpectrum(sound.left, kRate).db.data());
}
BENCHMARK(BM_SoundSpectrumCompute)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kymata
