#include "core/dsp/dsp_network.h"

#include "core/dsp/dsp_host.h"

#include <cmath>

namespace kymata {
namespace {

// Integer words are sign-extended from 24 bits.
std::int32_t IntegerOf(std::uint32_t word) {
    word &= 0xFFFFFF;
    return (word & 0x800000) ? static_cast<std::int32_t>(word) - 0x1000000
                             : static_cast<std::int32_t>(word);
}

} // namespace

double DspCurveTable::At(double x) const {
    double pos = (x + 100.0) / 0.04;
    if (!(pos > 0)) return entries.front();
    constexpr double last = static_cast<double>(std::tuple_size_v<decltype(entries)> - 1);
    if (pos >= last) return entries.back();
    auto i = static_cast<std::size_t>(pos);
    double f = pos - static_cast<double>(i);
    return entries[i] + (entries[i + 1] - entries[i]) * f;
}

double DspCurveTable::Bow(double v) const {
    // Curve x is v / 10 m/s; y / 100 scales to 5e-7; table values are y / 101.
    if (!(v > -1000.0 && v < 1000.0)) return 0.0;
    return At(v / 10.0) * 101.0 / 100.0 * 5.0e-7;
}

double DspCurveTable::Gum(double d) const {
    if (std::isnan(d)) return entries.front() * 101.0 / 100.0 * 5.0;
    return At(d * 100.0) * 101.0 / 100.0 * 5.0;
}

std::size_t DspNetwork::StreamLength(std::uint32_t massCount, std::uint32_t linkCount) {
    if (massCount > kMassCapacity || linkCount > kLinkCapacity) return 0;
    return 9 + 4 * static_cast<std::size_t>(massCount) + 5 * static_cast<std::size_t>(linkCount);
}

DspNetwork* DspNetwork::FromStream(const std::vector<std::uint32_t>& w, double fs) {
    if (w.size() < 9) return nullptr;
    std::uint32_t masses = w[4] & 0xFFFFFF;
    std::uint32_t links = w[5] & 0xFFFFFF;
    std::size_t length = StreamLength(masses, links);
    if (length == 0 || w.size() != length) return nullptr;
    auto* net = new DspNetwork;
    net->fs_ = fs;
    std::size_t m = masses;
    net->z_.resize(m);
    net->zPrev_.resize(m);
    net->invMassDt2_.resize(m);
    net->force_.assign(m, 0.0);
    std::size_t p = 8;
    for (std::size_t i = 0; i < m; ++i) {
        net->z_[i] = FromDspFraction(w[p++]);
        net->zPrev_[i] = FromDspFraction(w[p++]);
    }
    for (std::size_t i = 0; i < m; ++i) {
        net->force_[i] = FromDspFraction(w[p++]);
        net->invMassDt2_[i] = FromDspFraction(w[p++]);
    }
    auto index = [&](std::uint32_t word) {
        std::int32_t i = IntegerOf(word);
        return net->Valid(i) ? i : -1;
    };
    net->inLeft_ = index(w[0]);
    net->inRight_ = index(w[1]);
    net->outLeft_ = index(w[2]);
    net->outRight_ = index(w[3]);
    net->fader_[0] = index(w[6]);
    net->fader_[1] = index(w[7]);
    for (std::size_t j = 0; j < links; ++j) {
        LinkWords l{};
        l.a = index(w[p++]);
        l.b = index(w[p++]);
        l.typeMask = w[p++] & 0xFFFFFF;
        l.kTotal = FromDspFraction(w[p++]);
        l.zRate = FromDspFraction(w[p++]);
        // A link to no mass cannot act.
        if (l.a < 0 || l.b < 0) continue;
        switch (l.typeMask) {
        case 1:
            net->springs_.push_back(l);
            break;
        case 8:
            // Energy: the spring's force with the opposite sign (negation is
            // exact, so this is the same force).
            l.kTotal = -l.kTotal;
            l.zRate = -l.zRate;
            net->springs_.push_back(l);
            break;
        case 4:
            net->bows_.push_back(l);
            break;
        case 16:
            net->gums_.push_back(l);
            break;
        default:
            net->hammers_.push_back(l);
            break; // Hammer, and unknown types like it
        }
    }
    return net;
}

void DspNetwork::Step(const DspCurveTable& table) {
    for (double& f : force_)
        f = 0.0;
    const double* z = z_.data();
    const double* zp = zPrev_.data();
    double* force = force_.data();
    // Links grouped by kind (see FromStream): no branch on the type per link.
    for (const LinkWords& l : springs_) {
        double f = -l.kTotal * (z[l.a] - z[l.b]) + l.zRate * (zp[l.a] - zp[l.b]);
        force[l.a] += f;
        force[l.b] -= f;
    }
    for (const LinkWords& l : hammers_) {
        if (z[l.a] > z[l.b]) continue;
        double f = -l.kTotal * (z[l.a] - z[l.b]) + l.zRate * (zp[l.a] - zp[l.b]);
        force[l.a] += f;
        force[l.b] -= f;
    }
    for (const LinkWords& l : bows_) {
        double d = (z[l.a] - z[l.b]) - (zp[l.a] - zp[l.b]);
        double f = -d * table.Bow(fs_ * d);
        force[l.a] += f;
        force[l.b] -= f;
    }
    for (const LinkWords& l : gums_) {
        double dz = z[l.a] - z[l.b];
        double f = -(table.Gum(dz) + l.zRate) * dz + l.zRate * (zp[l.a] - zp[l.b]);
        force[l.a] += f;
        force[l.b] -= f;
    }
    for (std::size_t i = 0; i < z_.size(); ++i) {
        double zNew = 2.0 * z_[i] - zPrev_[i] + invMassDt2_[i] * force_[i];
        if (zNew > kLimit)
            zNew = kLimit;
        else if (!(zNew >= -kLimit))
            zNew = -kLimit;
        zPrev_[i] = z_[i];
        z_[i] = zNew;
    }
}

void DspNetwork::Advance(double inLeft, double inRight, const DspCurveTable& table, double& outLeft,
                         double& outRight) {
    if (inLeft_ >= 0) z_[static_cast<std::size_t>(inLeft_)] = inLeft;
    if (inRight_ >= 0) z_[static_cast<std::size_t>(inRight_)] = inRight;
    Step(table);
    outLeft = outLeft_ >= 0 ? z_[static_cast<std::size_t>(outLeft_)] : 0.0;
    outRight = outRight_ >= 0 ? z_[static_cast<std::size_t>(outRight_)] : 0.0;
}

void DspNetwork::Level(double& l, double& r) {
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

void DspNetwork::MoveFader(int fader, double v) {
    if (fader < 0 || fader > 1) return;
    std::int32_t i = fader_[fader];
    if (i < 0 || i == inLeft_ || i == inRight_) return;
    auto k = static_cast<std::size_t>(i);
    if (invMassDt2_[k] == 0.0) return;
    z_[k] = v;
    zPrev_[k] = v;
}

} // namespace kymata
