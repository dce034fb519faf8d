// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated board's sound at the device's rate: the pitch stays, the input
// reaches the program, and a sweep at the converter rate leaves no image of
// itself above the converter's band.
#include "live/dsp_audio_resampler.h"

#include "tests/core/dsp/dsp_test_rig.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kymata {
namespace {

TEST(DspAudioResampler, KeepsThePitchAtAnyDeviceRate) {
    // The 503 Hz oscillator played at the converter's 24 kHz into devices
    // running at other rates: the zero crossings per second stay.
    for (double deviceRate : {48000.0, 44100.0, 24000.0, 11025.0}) {
        testing::DspRig rig;
        Model model;
        SettingsBlock settings;
        testing::Oscillator(100.0, &model, &settings);
        rig.download(model, settings);
        DspAudioResampler resampler;
        const int frames = static_cast<int>(deviceRate);
        std::vector<float> out(static_cast<std::size_t>(2 * frames));
        resampler.Render(rig.dsp(), out.data(), frames, deviceRate);
        int crossings = 0;
        for (std::size_t i = 2; i < out.size(); i += 2)
            if (out[i - 2] < 0 && out[i] >= 0) ++crossings;
        EXPECT_NEAR(crossings, 503, 2) << deviceRate;
    }
}

TEST(DspAudioResampler, HandsTheInputToTheProgram) {
    testing::DspRig rig;
    Model model;
    SettingsBlock settings;
    testing::Oscillator(0.0, &model, &settings);
    settings.inputLeft = settings.inputRight = 1; // input and output on one mass
    rig.download(model, settings);
    DspInputFifo fifo;
    std::vector<float> in(2 * 1000, 0.25f);
    fifo.push(in.data(), 1000);
    DspAudioResampler resampler;
    std::vector<float> out(2 * 500);
    resampler.Render(rig.dsp(), out.data(), 500, 24000, &fifo);
    EXPECT_NEAR(out[2 * 400], 0.25f, 0.02f);
    // At another device rate too, once the filter has filled.
    std::vector<float> more(2 * 4000);
    resampler.Render(rig.dsp(), more.data(), 4000, 48000, &fifo);
    EXPECT_NEAR(more[2 * 300], 0.25f, 0.02f);
}

// A linear sweep at the converter rate, the same on both channels.
class Sweep final : public DspBlockSource {
public:
    Sweep(double rate, double from, double to, double seconds)
        : rate_(rate), from_(from), slope_((to - from) / seconds) {}
    double rate() const override { return rate_; }
    void next(float* block) override {
        for (int i = 0; i < kBlock; ++i, ++n_) {
            const double t = n_ / rate_;
            const double v =
                0.5 * std::sin(2 * std::numbers::pi * (from_ * t + 0.5 * slope_ * t * t));
            block[2 * i] = block[2 * i + 1] = static_cast<float>(v);
        }
    }

private:
    double rate_, from_, slope_;
    long n_ = 0;
};

// Magnitude spectrum (dB, Blackman-Harris window) of the left channel.
std::vector<double> SpectrumDb(const std::vector<float>& stereo, std::size_t first, std::size_t n) {
    std::vector<double> in(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        const double w =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        in[i] = w * stereo[2 * (first + i)];
    }
    std::vector<fftw_complex> out(n / 2 + 1);
    fftw_plan plan =
        fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> db(out.size());
    for (std::size_t k = 0; k < out.size(); ++k)
        db[k] = 10 * std::log10(out[k][0] * out[k][0] + out[k][1] * out[k][1] + 1e-300);
    return db;
}

// A sweep over the converter's band (up to 90 % of its Nyquist frequency,
// where the filter's passband ends) played at 6, 12 and 24 kHz into 48 and
// 44.1 kHz devices: above the band's edge (plus the filter's transition)
// nothing comes within 80 dB of the sweep.
TEST(DspAudioResampler, LeavesNoImageOfASweepAbove80DbDown) {
    for (double converter : {6000.0, 12000.0, 24000.0}) {
        for (double device : {48000.0, 44100.0}) {
            const double nyquist = converter / 2;
            Sweep sweep(converter, 0.02 * nyquist, 0.9 * nyquist, 2.0);
            DspAudioResampler resampler;
            const std::size_t n = 1 << 16;
            const std::size_t skip = static_cast<std::size_t>(device / 10);
            std::vector<float> out(2 * (skip + n));
            resampler.Render(sweep, out.data(), static_cast<int>(skip + n), device);
            const std::vector<double> db = SpectrumDb(out, skip, n);
            const double binHz = device / static_cast<double>(n);
            double signal = -1e300, image = -1e300, imageHz = 0;
            for (std::size_t k = 1; k < db.size(); ++k) {
                const double hz = static_cast<double>(k) * binHz;
                if (hz < 0.9 * nyquist) signal = std::max(signal, db[k]);
                if (hz > 1.1 * nyquist && db[k] > image) image = db[k], imageHz = hz;
            }
            EXPECT_LT(image - signal, -80.0)
                << converter << " Hz into " << device << " Hz: " << image - signal << " dB at "
                << imageHz << " Hz";
        }
    }
}

} // namespace
} // namespace kymata
