// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/frequency_levels.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace kymata {

namespace {

// Turns a channel's 16-bit samples into one averaged spectrum in dB. SpectrumSize picks the FFT
// length; ComputeSpectrum then windows each frame, transforms it with a single reused plan, sums
// the power per bin and scales the sum against a full-scale sine. Buffers and plan belong to the
// call, and only making and destroying the plan takes the shared mutex, so transforms on several
// threads run in parallel.
constexpr int kMinSize = 1024;
constexpr int kMaxSize = 32768;
constexpr float kSilenceDb = -200.0f;

// Only fftw_execute is thread-safe; making and destroying plans is not.
std::mutex& PlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};

} // namespace

// For 5000 frames the size doubles from 1024 to 4096 and stops, since 8192 would exceed the sound.
int SpectrumSize(std::int64_t frames) {
    int size = kMinSize;
    while (size < kMaxSize && size * 2 <= frames)
        size *= 2;
    return size;
}

FrequencyLevels ComputeSpectrum(const std::vector<std::int16_t>& samples, int sampleRate,
                                int maxFrames) {
    FrequencyLevels out;
    const auto length = static_cast<std::int64_t>(samples.size());
    const int n = SpectrumSize(length);
    const int bins = n / 2 + 1;
    out.binHz = sampleRate > 0 ? double(sampleRate) / n : 0.0;
    // Filled before the early return, so an empty sound still yields a full set of 513 silent
    // bins.
    out.db.assign(static_cast<std::size_t>(bins), kSilenceDb);
    if (length == 0 || sampleRate <= 0) return out;

    std::unique_ptr<double, FftwFree> in(static_cast<double*>(fftw_malloc(sizeof(double) * n)));
    std::unique_ptr<fftw_complex, FftwFree> spec(
        static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * bins)));
    fftw_plan plan;
    {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        // FFTW_ESTIMATE plans without trial transforms, which keeps the time under the lock short.
        plan = fftw_plan_dft_r2c_1d(n, in.get(), spec.get(), FFTW_ESTIMATE);
    }
    std::vector<double> window(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        window[static_cast<std::size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);

    // Frame starts: half-overlapping over the sound, thinned evenly to maxFrames.
    const std::int64_t hop = n / 2;
    // With n = 1024 and 2048 samples the hop is 512 and 3 frames fit, starting at 0, 512 and 1024.
    const std::int64_t available = length <= n ? 1 : (length - n) / hop + 1;
    const std::int64_t count = std::min<std::int64_t>(available, std::max(1, maxFrames));
    std::vector<double> power(static_cast<std::size_t>(bins), 0.0);
    for (std::int64_t f = 0; f < count; ++f) {
        // With 200 frames available and 96 wanted, f = 0 gives frame 0 and f = 95 gives 199, so
        // both ends are covered. A single frame is handled apart because count - 1 would divide by
        // zero.
        const std::int64_t frame = count == 1 ? 0 : f * (available - 1) / (count - 1);
        const std::int64_t start = frame * hop;
        for (int i = 0; i < n; ++i) {
            const std::int64_t k = start + i;
            const double s = k < length ? samples[static_cast<std::size_t>(k)] : 0.0;
            in.get()[i] = s * window[static_cast<std::size_t>(i)];
        }
        fftw_execute(plan);
        for (int b = 0; b < bins; ++b) {
            const double re = spec.get()[b][0];
            const double im = spec.get()[b][1];
            power[static_cast<std::size_t>(b)] += re * re + im * im;
        }
    }
    {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        fftw_destroy_plan(plan);
    }
    // A full-scale sine through a Hann window peaks at 32768 * n / 4.
    const double reference = 32768.0 * n / 4.0;
    // The reference is an amplitude and the sums are powers, hence its square.
    const double scale = 1.0 / (double(count) * reference * reference);
    for (int b = 0; b < bins; ++b) {
        const double p = power[static_cast<std::size_t>(b)] * scale;
        // The threshold 1e-20 is exactly -200 dB, so the floor joins the curve without a step and
        // log10 never sees zero.
        out.db[static_cast<std::size_t>(b)] =
            p > 1e-20 ? static_cast<float>(10.0 * std::log10(p)) : kSilenceDb;
    }
    return out;
}

} // namespace kymata
