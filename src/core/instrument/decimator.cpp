// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/decimator.h"

#include <cmath>
#include <numbers>

namespace kymata {
namespace {

// The zeroth-order modified Bessel function, by its series.
double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

// Every factor's taps, made once per process before any audio thread needs them.
struct TapBank {
    std::array<std::vector<double>, Decimator::kMaxFactor + 1> taps;
    TapBank() {
        // Kaiser window for about 70 dB; the transition band centred at 0.47
        // of the host rate (pass to about 0.42, stop from about 0.52).
        constexpr double kBeta = 6.8;
        constexpr double kEdge = 0.47;
        for (int factor = 2; factor <= Decimator::kMaxFactor; ++factor) {
            const int length = Decimator::kTapsPerFactor * factor;
            std::vector<double> h(static_cast<std::size_t>(length));
            const double fc = kEdge / factor; // cycles a sample at the stepping rate
            const double centre = (length - 1) / 2.0;
            double sum = 0.0;
            for (int j = 0; j < length; ++j) {
                const double t = j - centre;
                const double sinc =
                    t == 0.0 ? 2.0 * fc
                             : std::sin(2.0 * std::numbers::pi * fc * t) / (std::numbers::pi * t);
                const double r = t / centre;
                const double w =
                    BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(kBeta);
                h[static_cast<std::size_t>(j)] = sinc * w;
                sum += sinc * w;
            }
            // Unit gain at 0 Hz, and reversed: the window reads oldest first.
            std::vector<double>& out = taps[static_cast<std::size_t>(factor)];
            out.resize(h.size());
            for (int j = 0; j < length; ++j)
                out[static_cast<std::size_t>(length - 1 - j)] =
                    h[static_cast<std::size_t>(j)] / sum;
        }
    }
};

const TapBank& Bank() {
    static const TapBank bank;
    return bank;
}

} // namespace

Decimator::Decimator() {
    for (Channel& c : channels_)
        c.ring.assign(static_cast<std::size_t>(2 * kLength * kLanes), 0.0);
    Bank();
}

void Decimator::reset(int factor) {
    factor_ = factor < 1 ? 1 : (factor > kMaxFactor ? kMaxFactor : factor);
    phase_ = 0;
    write_ = 0;
    taps_ = factor_ > 1 ? &Bank().taps[static_cast<std::size_t>(factor_)] : nullptr;
    if (factor_ > 1)
        for (Channel& c : channels_)
            std::fill(c.ring.begin(), c.ring.end(), 0.0);
}

void Decimator::push(Channel& c, const double* lanes) {
    double* low = c.ring.data() + static_cast<std::size_t>(write_) * kLanes;
    double* high = low + static_cast<std::size_t>(kLength) * kLanes;
    for (int l = 0; l < kLanes; ++l)
        low[l] = high[l] = lanes[l];
}

namespace {

// The window's samples oldest first, four lanes each, against taps that are
// the same read from either end (a linear-phase filter): each pair of
// samples is added before the one product.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void SymmetricFir(const double* h, int length, const double* base, double* out) {
    double acc[Decimator::kLanes] = {0.0, 0.0, 0.0, 0.0};
    const int half = length / 2;
    const double* last = base + static_cast<std::size_t>(length - 1) * Decimator::kLanes;
    for (int i = 0; i < half; ++i) {
        const double* x = base + static_cast<std::size_t>(i) * Decimator::kLanes;
        const double* y = last - static_cast<std::size_t>(i) * Decimator::kLanes;
        for (int l = 0; l < Decimator::kLanes; ++l)
            acc[l] += h[i] * (x[l] + y[l]);
    }
    if (length % 2 != 0) {
        const double* x = base + static_cast<std::size_t>(half) * Decimator::kLanes;
        for (int l = 0; l < Decimator::kLanes; ++l)
            acc[l] += h[half] * x[l];
    }
    for (int l = 0; l < Decimator::kLanes; ++l)
        out[l] = acc[l];
}

} // namespace

void Decimator::filter(const Channel& c, double* out) const {
    // The newest sample sits at write_ (just pushed) in the upper copy; the
    // window is the taps' length back from it.
    const int length = static_cast<int>(taps_->size());
    const double* base =
        c.ring.data() + static_cast<std::size_t>(write_ + kLength - length + 1) * kLanes;
    SymmetricFir(taps_->data(), length, base, out);
}

void Decimator::run(int frames, const double* inLeft, const double* inRight, double* outLeft,
                    double* outRight) {
    if (factor_ == 1) {
        if (outLeft != inLeft)
            for (int k = 0; k < frames * kLanes; ++k) {
                outLeft[k] = inLeft[k];
                outRight[k] = inRight[k];
            }
        return;
    }
    int produced = 0;
    for (int n = 0; n < frames * factor_; ++n) {
        push(channels_[0], inLeft + static_cast<std::size_t>(n) * kLanes);
        push(channels_[1], inRight + static_cast<std::size_t>(n) * kLanes);
        if (++phase_ == factor_) {
            phase_ = 0;
            // Written before it is read: out may be in, and produced <= n.
            filter(channels_[0], outLeft + static_cast<std::size_t>(produced) * kLanes);
            filter(channels_[1], outRight + static_cast<std::size_t>(produced) * kLanes);
            ++produced;
        }
        if (++write_ == kLength) write_ = 0;
    }
}

} // namespace kymata
