// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated board's network as it first stepped: a plain loop of its own
// over the downloaded words, and a curve lookup that divides on every call.
// The board's kernel must give exactly these numbers; the benchmark times it
// as the old path.
#include "core/dsp/dsp_host.h"
#include "core/dsp/dsp_network.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace kymata::testing::reference {

// Linear interpolation in a table that starts at x = -100 with a step of 0.04. x = -99.99 gives
// pos 0.25, a quarter of the way from entry 0 to entry 1. Positions beyond either end take the end
// entry.
inline double PlainTableAt(const DspCurveTable& t, double x) {
    double pos = (x + 100.0) / 0.04;
    // Written as a negation so that NaN also lands here, before the cast to an index.
    if (!(pos > 0)) return t.entries.front();
    constexpr double last = static_cast<double>(std::tuple_size_v<decltype(t.entries)> - 1);
    if (pos >= last) return t.entries.back();
    auto i = static_cast<std::size_t>(pos);
    double f = pos - static_cast<double>(i);
    return t.entries[i] + (t.entries[i + 1] - t.entries[i]) * f;
}

// Speeds outside ±1000, and NaN, give no bow force at all instead of the table's end value. The
// factors are applied from left to right; regrouping them could change the last bits of the
// result.
inline double PlainTableBow(const DspCurveTable& t, double v) {
    if (!(v > -1000.0 && v < 1000.0)) return 0.0;
    return PlainTableAt(t, v / 10.0) * 101.0 / 100.0 * 5.0e-7;
}

// Displacements beyond ±1 hold the table's end entries, unlike the bow's, which drop to zero.
inline double PlainTableGum(const DspCurveTable& t, double d) {
    if (std::isnan(d)) return t.entries.front() * 101.0 / 100.0 * 5.0;
    return PlainTableAt(t, d * 100.0) * 101.0 / 100.0 * 5.0;
}

struct PlainDspNetwork {
    struct LinkWords {
        std::int32_t a, b;
        std::uint32_t typeMask;
        double kTotal, zRate;
    };
    double fs = 24000.0;
    // -1 means that no mass is connected: advance() then ignores that input or gives 0 for that
    // output.
    std::int32_t inLeft = -1, inRight = -1, outLeft = -1, outRight = -1;
    std::vector<double> z, zPrev, invMassDt2, force;
    std::vector<LinkWords> springs, hammers, bows, gums;
    // Stays false when the word count does not fit. The network is then empty and advance() puts
    // out zeros.
    bool valid = false;

    // Reads the low 24 bits as two's complement: 0xFFFFFF is -1 and 0x800000 is -8388608.
    static std::int32_t integerOf(std::uint32_t word) {
        word &= 0xFFFFFF;
        return (word & 0x800000) ? static_cast<std::int32_t>(word) - 0x1000000
                                 : static_cast<std::int32_t>(word);
    }

    PlainDspNetwork(const std::vector<std::uint32_t>& w, double rate) : fs(rate) {
        if (w.size() < 9) return;
        const std::size_t m = w[4] & 0xFFFFFF, links = w[5] & 0xFFFFFF;
        // Eight header words, four words a mass, five a link and one at the end that is not read.
        // Two masses and one link make 9 + 8 + 5 = 22 words.
        if (w.size() != 9 + 4 * m + 5 * links) return;
        valid = true;
        z.resize(m);
        zPrev.resize(m);
        invMassDt2.resize(m);
        force.assign(m, 0.0);
        std::size_t p = 8;
        for (std::size_t i = 0; i < m; ++i) {
            z[i] = FromDspFraction(w[p++]);
            zPrev[i] = FromDspFraction(w[p++]);
        }
        for (std::size_t i = 0; i < m; ++i) {
            force[i] = FromDspFraction(w[p++]);
            invMassDt2[i] = FromDspFraction(w[p++]);
        }
        // Turns an index outside the masses into -1, so later code needs to test only the sign.
        auto index = [&](std::uint32_t word) {
            const std::int32_t i = integerOf(word);
            return i >= 0 && i < static_cast<std::int32_t>(m) ? i : -1;
        };
        inLeft = index(w[0]);
        inRight = index(w[1]);
        outLeft = index(w[2]);
        outRight = index(w[3]);
        for (std::size_t j = 0; j < links; ++j) {
            LinkWords l{};
            l.a = index(w[p++]);
            l.b = index(w[p++]);
            l.typeMask = w[p++] & 0xFFFFFF;
            l.kTotal = FromDspFraction(w[p++]);
            l.zRate = FromDspFraction(w[p++]);
            // Dropped only after its five words are read, so that p stands at the next link.
            if (l.a < 0 || l.b < 0) continue;
            switch (l.typeMask) {
            case 1:
                springs.push_back(l);
                break;
            case 8:
                // Negating both factors negates the whole force, so this type can share the
                // springs' loop.
                l.kTotal = -l.kTotal;
                l.zRate = -l.zRate;
                springs.push_back(l);
                break;
            case 4:
                bows.push_back(l);
                break;
            case 16:
                gums.push_back(l);
                break;
            default:
                hammers.push_back(l);
                break;
            }
        }
    }

    // Every link reads the positions of the same instant, because masses move only after all
    // forces are summed. The order of the groups and of the links within them fixes the rounding
    // of the sums.
    void step(const DspCurveTable& table) {
        for (double& f : force)
            f = 0.0;
        for (const LinkWords& l : springs) {
            double f = -l.kTotal * (z[l.a] - z[l.b]) + l.zRate * (zPrev[l.a] - zPrev[l.b]);
            force[l.a] += f;
            force[l.b] -= f;
        }
        for (const LinkWords& l : hammers) {
            // Pushes only while a is not above b; at equal positions the link still acts through
            // its zRate term.
            if (z[l.a] > z[l.b]) continue;
            double f = -l.kTotal * (z[l.a] - z[l.b]) + l.zRate * (zPrev[l.a] - zPrev[l.b]);
            force[l.a] += f;
            force[l.b] -= f;
        }
        for (const LinkWords& l : bows) {
            // The change in relative position over one step; times fs it is the relative speed the
            // bow curve is read at.
            double d = (z[l.a] - z[l.b]) - (zPrev[l.a] - zPrev[l.b]);
            double f = -d * PlainTableBow(table, fs * d);
            force[l.a] += f;
            force[l.b] -= f;
        }
        for (const LinkWords& l : gums) {
            double dz = z[l.a] - z[l.b];
            // The stiffness is looked up anew from the present displacement. zRate appears in both
            // terms, so together they damp the change of dz since the last step.
            double f =
                -(PlainTableGum(table, dz) + l.zRate) * dz + l.zRate * (zPrev[l.a] - zPrev[l.b]);
            force[l.a] += f;
            force[l.b] -= f;
        }
        for (std::size_t i = 0; i < z.size(); ++i) {
            // The next position follows from the last two: with no force, 0.5 and then 1.0 lead to
            // 1.5.
            double zNew = 2.0 * z[i] - zPrev[i] + invMassDt2[i] * force[i];
            // Limits runaway positions to ±1.0e7; the negated test also turns NaN into the lower
            // limit.
            if (zNew > 1.0e7)
                zNew = 1.0e7;
            else if (!(zNew >= -1.0e7))
                zNew = -1.0e7;
            zPrev[i] = z[i];
            z[i] = zNew;
        }
    }

    // Inputs replace the positions of their masses before the step, and outputs are read after it.
    // If both inputs name one mass, the right one wins.
    void advance(double inL, double inR, const DspCurveTable& table, double& outL, double& outR) {
        if (inLeft >= 0) z[static_cast<std::size_t>(inLeft)] = inL;
        if (inRight >= 0) z[static_cast<std::size_t>(inRight)] = inR;
        step(table);
        outL = outLeft >= 0 ? z[static_cast<std::size_t>(outLeft)] : 0.0;
        outR = outRight >= 0 ? z[static_cast<std::size_t>(outRight)] : 0.0;
    }
};

} // namespace kymata::testing::reference
