// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_network.h"

#include "core/dsp/dsp_host.h"
#include "core/engine/engine_kernel_step.h"

#include <cmath>

namespace kymata {
namespace {

// Integer words are sign-extended from 24 bits.
std::int32_t IntegerOf(std::uint32_t word) {
    word &= 0xFFFFFF;
    return (word & 0x800000) ? static_cast<std::int32_t>(word) - 0x1000000
                             : static_cast<std::int32_t>(word);
}

// y / d correctly rounded, as a division gives it, by multiplying: with
// r = 1/d rounded no further from 1/d than these divisors' (10, 100, 0.04)
// relative 2^-54, q = y r is within an ulp of y / d, and one correction with
// the exact residual y - q d rounds it correctly (Markstein's theorem), for y
// in the normal range. Inlined into the step, whose AVX2 clone has the fused
// multiply-add.
[[gnu::always_inline]] inline double Quotient(double y, double d, double r) {
    const double q = y * r;
    return std::fma(std::fma(-q, d, y), r, q);
}

constexpr double kGridStep = 0.04;
constexpr double kPerGridStep = 25.0; // 1 / 0.04 rounded

// The table at curve x: -100 .. 100 in steps of 0.04, held beyond the ends.
[[gnu::always_inline]] inline double TableAt(const DspCurveTable& t, double x) {
    const double y = x + 100.0;
    // Below the first entry (or not a number), and from 200 on, where the
    // position is 5000 or more, without computing it.
    if (!(y > 0)) return t.entries.front();
    constexpr double last = static_cast<double>(std::tuple_size_v<decltype(t.entries)> - 1);
    if (y >= 200.0) return t.entries.back();
    // y is at least an ulp of 100 here, well inside the normal range.
    const double pos = Quotient(y, kGridStep, kPerGridStep);
    if (pos >= last) return t.entries.back();
    auto i = static_cast<std::size_t>(pos);
    double f = pos - static_cast<double>(i);
    return t.entries[i] + (t.entries[i + 1] - t.entries[i]) * f;
}

// Table values are curve y / 101; curve y / 100 is the scale's unit: so
// value * 101 / 100 * scale, in that order. A zero (the quotient gives +0)
// keeps its sign as the division does; any other value is in the normal range
// (the entries are multiples of 1 / 8388607). No branch: zeros are common.
[[gnu::always_inline]] inline double Scaled(double value, double scale) {
    const double w = value * 101.0;
    return std::copysign(Quotient(w, 100.0, 0.01), w) * scale;
}

[[gnu::always_inline]] inline double TableBow(const DspCurveTable& t, double v) {
    // Curve x is v / 10 m/s; y / 100 scales to 5e-7.
    if (!(v > -1000.0 && v < 1000.0)) return 0.0;
    // Where v is so small that v / 10 may leave the normal range (and the
    // quotient be an ulp off), x + 100 is 100 whatever x is.
    return Scaled(TableAt(t, Quotient(v, 10.0, 0.1)), 5.0e-7);
}

[[gnu::always_inline]] inline double TableGum(const DspCurveTable& t, double d) {
    if (std::isnan(d)) return Scaled(t.entries.front(), 5.0);
    return Scaled(TableAt(t, d * 100.0), 5.0);
}

} // namespace

double DspCurveTable::bow(double v) const {
    return TableBow(*this, v);
}

double DspCurveTable::gum(double d) const {
    return TableGum(*this, d);
}

std::size_t DspNetwork::streamLength(std::uint32_t massCount, std::uint32_t linkCount) {
    if (massCount > kMassCapacity || linkCount > kLinkCapacity) return 0;
    return 9 + 4 * static_cast<std::size_t>(massCount) + 5 * static_cast<std::size_t>(linkCount);
}

DspNetwork::DspNetwork(int masses, int links) : kernel_(masses, links) {}

DspNetwork* DspNetwork::fromStream(const std::vector<std::uint32_t>& w, double fs) {
    if (w.size() < 9) return nullptr;
    const std::uint32_t masses = w[4] & 0xFFFFFF;
    const std::uint32_t links = w[5] & 0xFFFFFF;
    const std::size_t length = streamLength(masses, links);
    if (length == 0 || w.size() != length) return nullptr;
    auto* net = new DspNetwork(static_cast<int>(masses), static_cast<int>(links));
    net->fs_ = fs;
    EngineKernel& kernel = net->kernel_;
    kernel.begin(static_cast<int>(masses));
    auto index = [&](std::uint32_t word) {
        const std::int32_t i = IntegerOf(word);
        return net->valid(i) ? i : -1;
    };
    net->inLeft_ = index(w[0]);
    net->inRight_ = index(w[1]);
    net->outLeft_ = index(w[2]);
    net->outRight_ = index(w[3]);
    net->fader_[0] = index(w[6]);
    net->fader_[1] = index(w[7]);

    // Norm and Energy first, then Hammer (and unknown masks like it), Bow and
    // Gum, each in stream order: the order the board sums a mass's forces in.
    // A link to no mass cannot act.
    using Law = EngineKernel::Law;
    auto lawOf = [](std::uint32_t mask) {
        switch (mask) {
        case 1:
            return Law::kSpring;
        case 8:
            return Law::kEnergy;
        case 4:
            return Law::kBow;
        case 16:
            return Law::kGum;
        default:
            return Law::kHammer;
        }
    };
    auto kindOf = [](Law law) { return law == Law::kEnergy ? Law::kSpring : law; };
    const std::size_t linkWords = 8 + 4 * static_cast<std::size_t>(masses);
    for (Law kind : {Law::kSpring, Law::kHammer, Law::kBow, Law::kGum}) {
        for (std::size_t j = 0; j < links; ++j) {
            const std::uint32_t* l = &w[linkWords + 5 * j];
            const Law law = lawOf(l[2] & 0xFFFFFF);
            const std::int32_t a = index(l[0]), b = index(l[1]);
            if (kindOf(law) != kind || a < 0 || b < 0) continue;
            kernel.addLink(a, b, law, FromDspFraction(l[3]), FromDspFraction(l[4]));
        }
    }
    kernel.finish();
    // The stream's force words are the engine's zero accumulators; the step
    // sums afresh.
    for (std::size_t i = 0, p = 8; i < masses; ++i, p += 2)
        kernel.setMass(static_cast<int>(i), FromDspFraction(w[p]), FromDspFraction(w[p + 1]),
                       FromDspFraction(w[8 + 2 * masses + 2 * i + 1]));
    return net;
}

namespace {

// The board's one curve table for every Bow and Gum link.
struct BoardCurves {
    const DspCurveTable& table;
    double bow(std::int32_t, double v) const { return TableBow(table, v); }
    double gum(std::int32_t, double d) const { return TableGum(table, d); }
};

} // namespace

void DspNetwork::step(const DspCurveTable& table) {
    kernel_.step(BoardCurves{table}, fs_);
}

void DspNetwork::advance(double inLeft, double inRight, const DspCurveTable& table, double& outLeft,
                         double& outRight) {
    if (inLeft_ >= 0) kernel_.setZ(inLeft_, inLeft);
    if (inRight_ >= 0) kernel_.setZ(inRight_, inRight);
    step(table);
    outLeft = outLeft_ >= 0 ? kernel_.z(outLeft_) : 0.0;
    outRight = outRight_ >= 0 ? kernel_.z(outRight_) : 0.0;
}

void DspNetwork::level(double& l, double& r) {
    double* out[2] = {&l, &r};
    for (int c = 0; c < 2; ++c) {
        double v = *out[c];
        double m = std::fabs(v);
        // A runaway value (not a number) leaves the peak alone and is silent.
        if (!(m == m)) {
            *out[c] = 0.0;
            continue;
        }
        if (m > peak_[c]) peak_[c] = m;
        *out[c] = v / peak_[c];
    }
}

void DspNetwork::moveFader(int fader, double v) {
    if (fader < 0 || fader > 1) return;
    const std::int32_t i = fader_[fader];
    if (i < 0 || i == inLeft_ || i == inRight_) return;
    if (kernel_.invMassDt2(i) == 0.0) return;
    kernel_.setPosition(i, v, v);
}

} // namespace kymata
