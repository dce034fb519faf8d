// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_download.h"

#include "core/dsp/converter.h"

#include <cmath>

namespace kymata {
namespace {

// An integer word: the low 24 bits of the (sign-extended) value.
std::uint32_t IntegerWord(std::int64_t value) {
    // -1 becomes 0xFFFFFF, which IntegerOf sign-extends back to -1, so a negative index survives
    // the trip.
    return static_cast<std::uint32_t>(value) & 0xFFFFFF;
}

} // namespace

std::uint32_t LinkTypeMask(int linkType) {
    switch (linkType) {
    case kLinkNorm:
        return 1;
    case kLinkHammer:
        return 2;
    case kLinkBow:
        return 4;
    case kLinkEnergy:
        return 8;
    case kLinkGum:
        return 16;
    default:
        return 0;
    }
}

// DspNetwork::fromStream reads this layout by fixed offsets and rejects a stream of another
// length, so the two must change together. Two masses and one link give 9 + 8 + 5 = 22 words.
std::vector<std::uint32_t> ModelStream(const Model& model, const SettingsBlock& s, double fs) {
    std::vector<std::uint32_t> words;
    words.reserve(static_cast<std::size_t>(9 + 4 * model.masses.count() + 5 * model.links.count()));
    for (std::int32_t index : {s.inputLeft, s.inputRight, s.outputLeft, s.outputRight})
        words.push_back(IntegerWord(index));
    words.push_back(IntegerWord(model.masses.count()));
    words.push_back(IntegerWord(model.links.count()));
    words.push_back(IntegerWord(s.faderLeft));
    words.push_back(IntegerWord(s.faderRight));
    for (const Mass& m : model.masses) {
        words.push_back(ToDspFraction(0.001 * m.z0));
        // The position one sample earlier carries the start velocity: z0 = 10 and v0 = 4.41 at
        // 44100 Hz give 0.01 and 0.0099.
        words.push_back(ToDspFraction(0.001 * m.z0 - m.v0 / fs));
    }
    for (const Mass& m : model.masses) {
        words.push_back(ToDspFraction(0.0));
        // Both cases send 0, which avoids dividing by a zero mass. At 44100 Hz a mass of 1 gives
        // 0.514, while 0.5 gives 1.028 and clamps to 1.
        if (m.fixed == 1 || m.m == 0.0)
            words.push_back(0);
        else
            words.push_back(ToDspFraction(1.0 / (fs * fs * m.m * 1e-9)));
    }
    for (const Link& l : model.links) {
        bool reverse = l.reverse == 1;
        words.push_back(IntegerWord(reverse ? l.massB : l.massA));
        words.push_back(IntegerWord(reverse ? l.massA : l.massB));
        words.push_back(LinkTypeMask(l.linkType));
        // The damping share is added here and sent alone in the next word. Stiffness 0.7 with
        // damping 10000 at 44100 Hz gives 1.141, clamped to 1, then 0.441.
        words.push_back(ToDspFraction(l.stiffness + l.damping * fs * 1e-9));
        words.push_back(ToDspFraction(l.damping * fs * 1e-9));
    }
    words.push_back(0);
    return words;
}

std::vector<std::uint32_t> CurveTableStream(const Curve& curve) {
    std::vector<std::uint32_t> words;
    words.reserve(kCurveTableSize);
    const auto& p = curve.points;
    int n = 0;
    // n runs on across calls, so segments must be given from left to right. The bound is
    // exclusive: a point at x = 0 ends its segment after entry 2499, and entry 2500 opens the next
    // with the point's own y.
    auto segment = [&](double slope, double start, double untilX) {
        double step = slope * 2.0 * 100.0 / kCurveTableSize;
        double v = start;
        // Bounded by the table size so that curves the graph editor cannot
        // make (points out of order or outside -99..99) still give 5000 words.
        while (n < kCurveTableSize && n * 200.0 / kCurveTableSize < untilX + 100.0) {
            ++n;
            // Dividing by 101 keeps y = 100 below full scale, at 0.990; Scaled multiplies the 101
            // back in.
            words.push_back(ToDspFraction(v / 101.0));
            v += step;
        }
    };
    for (int k = 0; k < Curve::kPoints; ++k) {
        double xk = p[static_cast<std::size_t>(k)].x;
        double yk = p[static_cast<std::size_t>(k)].y;
        if (k == 0) {
            double dx = xk + 100.0;
            segment(dx != 0 ? yk / dx : 0.0, 0.0, xk);
        } else {
            double xp = p[static_cast<std::size_t>(k - 1)].x;
            double yp = p[static_cast<std::size_t>(k - 1)].y;
            double dx = xk - xp;
            // Two points at the same x would divide by zero; the previous call already filled up
            // to that x, so this one adds no entry.
            segment(dx != 0 ? (yk - yp) / dx : 0.0, yp, xk);
        }
    }
    double x7 = p[6].x;
    double y7 = p[6].y;
    double dx = 100.0 - x7;
    segment(dx != 0 ? (0.0 - y7) / dx : 0.0, y7, 100.0);
    // A last point at or beyond 100 leaves the final segment empty; pad with
    // its value so the DSP program always reads the whole table.
    while (static_cast<int>(words.size()) < kCurveTableSize)
        words.push_back(ToDspFraction(y7 / 101.0));
    return words;
}

DspRangeClamps RangeClampsOnDsp(const Model& model, const SettingsBlock& settings) {
    const double fs = ConverterRateOf(settings.converterSettings).hertz;
    DspRangeClamps clamps;
    for (const Mass& m : model.masses)
        if (m.fixed != 1 && m.m != 0.0 && 1.0 / (fs * fs * m.m * 1e-9) > 1.0)
            clamps.lightMasses = true;
    for (const Link& l : model.links) {
        const double zRate = l.damping * fs * 1e-9;
        // The damping word is tested by itself because a negative stiffness can hide it: -0.5 +
        // 1.2 passes as 0.7 while 1.2 does not fit.
        if (std::fabs(l.stiffness + zRate) > 1.0 || std::fabs(zRate) > 1.0)
            clamps.stiffLinks = true;
    }
    return clamps;
}

void DownloadModel(DspHost& host, const Model& model, const SettingsBlock& settings) {
    if (!host.present() || model.masses.count() < 2 || model.links.count() < 1) return;
    double fs = ConverterRateOf(settings.converterSettings).hertz;
    std::vector<std::uint32_t> words = ModelStream(model, settings, fs);
    // The command goes ahead of its words. A word that times out is still written, so later words
    // keep their places in the stream.
    host.sendHostCommand(CmdModel);
    for (std::uint32_t w : words)
        host.sendWordOrBeep(w);
}

void DownloadCurveTable(DspHost& host, const Curve& curve) {
    if (!host.present()) return;
    std::vector<std::uint32_t> words = CurveTableStream(curve);
    host.sendHostCommand(CmdCurveTable);
    for (std::uint32_t w : words)
        host.sendWordOrBeep(w);
}

} // namespace kymata
