// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/export/faust_export.h"

#include "core/analysis/mode_report.h"
#include "core/analysis/modes.h"
#include "core/analysis/notes.h"
#include "core/engine/curve_eval.h"
#include "core/engine/engine_arrays.h"
#include "core/engine/load_refusal.h"
#include "core/model/cp1252.h"
#include "core/model/file_io.h"
#include "core/model/model_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kymata {

namespace {

// -6 dBFS at velocity 127 for the root note, as Kymata's instrument levels.
const double kLevelTarget = std::pow(10.0, -6.0 / 20.0);
constexpr double kLevellingSeconds = 1.0;
constexpr double kLevelFloor = 1.0e-12;

// A double as a Faust literal that reads back as the same double: the
// shortest round-trip form, always with a point or an exponent (Faust reads
// "1" as an integer).
std::string Num(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    std::string s(text, r.ptr);
    if (s.find_first_of(".en") == std::string::npos) {
        s += ".0";
    } else if (s.find('.') == std::string::npos && s.find('e') != std::string::npos) {
        s.insert(s.find('e'), ".0");
    }
    return v < 0 ? "(" + s + ")" : s;
}

// A number for the header's table, for a person.
std::string Short(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

const char* LinkTypeName(std::uint8_t type) {
    switch (type) {
    case kLinkNorm:
        return "Norm";
    case kLinkHammer:
        return "Hammer";
    case kLinkBow:
        return "Bow";
    case kLinkEnergy:
        return "Energy";
    case kLinkGum:
        return "Gum";
    default:
        return "Hammer"; // the engine treats every other type as a Hammer
    }
}

// A piecewise-linear curve as the engine scans it: the first stored point at
// or above the argument ends the scan, and the line from the point before it
// gives the value.
std::string CurveSegments(const CurveTable& t, const std::string& arg) {
    std::string s;
    auto line = [&](int k) {
        return "(" + Num(t.y[static_cast<std::size_t>(k - 1)]) + " + " +
               Num(t.slope[static_cast<std::size_t>(k)]) + " * (" + arg + " - " +
               Num(t.x[static_cast<std::size_t>(k - 1)]) + "))";
    };
    for (int k = 1; k <= Curve::kPoints; ++k)
        s += "select2(" + Num(t.x[static_cast<std::size_t>(k)]) + " < " + arg + ", " + line(k) +
             ",\n        ";
    s += line(8);
    s.append(static_cast<std::size_t>(Curve::kPoints), ')');
    return s;
}

std::string CurvePoints(const Curve& c) {
    std::string s;
    for (const CurvePoint& p : c.points)
        s += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

struct Generator {
    const Model& model;
    const SettingsBlock& settings;
    const FaustExportOptions& options;
    int fs = 0;
    std::array<std::int32_t, 6> io{};
    ModeAnalysis modes;
    double level = 1.0; // instrument only
    std::string out;

    int masses() const { return model.masses.count(); }
    bool Ground(int i) const {
        const Mass& m = model.masses[i];
        return m.fixed == 1 || m.m == 0.0;
    }
    bool Input(int i) const {
        return i == io[EngineArrays::kInputLeft] || i == io[EngineArrays::kInputRight];
    }
    // The fader mass of side 0 or 1, or -1 when that fader cannot move it (an
    // input mass, a fixed mass or one of weight 0), as the faders decide.
    int FaderMass(int side) const {
        const int i = io[static_cast<std::size_t>(EngineArrays::kFaderLeft + side)];
        return Input(i) || Ground(i) ? -1 : i;
    }

    void Line(const std::string& s = "") { out += s + "\n"; }

    void Header();
    void Step();
    void Network();
};

void Generator::Header() {
    const int n = masses();
    const int l = model.links.count();
    std::array<int, 5> perType{};
    for (const Link& link : model.links) {
        const std::uint8_t t =
            link.linkType <= kLinkGum ? link.linkType : static_cast<std::uint8_t>(kLinkHammer);
        ++perType[t];
    }
    std::string types;
    for (std::uint8_t t = 0; t <= kLinkGum; ++t)
        if (perType[t] > 0)
            types +=
                (types.empty() ? "" : ", ") + std::to_string(perType[t]) + " " + LinkTypeName(t);
    Line("// " + options.name + ": a Kymata model as a Faust program, written by Kymata's export.");
    Line("//");
    Line("// " + std::to_string(n) + (n == 1 ? " mass" : " masses") + " and " + std::to_string(l) +
         (l == 1 ? " link" : " links") + (types.empty() ? "" : " (" + types + ")") + ", drawn at " +
         std::to_string(fs) + " Hz,");
    if (modes.hasLinearFundamental)
        Line("// where its fundamental is " + FundamentalReport(modes) + ".");
    else
        Line("// where it has no fundamental (no link acts as a spring at rest).");
    if (options.instrument) {
        Line("// A polyphonic voice: freq, gain and gate as Faust's polyphonic architectures");
        Line("// give them (faust2lv2 -nvoices 8, faust2jack -midi -nvoices 8). Each gate");
        Line("// starts the model from its drawn state, struck as hard as gain says, and the");
        Line("// network runs time-scaled so that its fundamental sounds at freq.");
    } else {
        Line("// The network runs at the host's sample rate with the engine's own arithmetic,");
        Line("// in the engine's order: at " + std::to_string(fs) +
             " Hz its two outputs are Kymata's render to the last");
        Line("// bit (before Kymata scales each channel to its peak).");
    }
    Line("//");
    auto who = [&](int i) { return "mass " + std::to_string(i); };
    Line("// Inputs: the left and the right input signal (1.0 is 1 m) set the displacement");
    Line("//   of " + who(io[0]) + " (left) and " + who(io[1]) +
         " (right) before every step, as a render's input file does.");
    if (options.instrument)
        Line("// Outputs: the displacements of " + who(io[2]) + " (left) and " + who(io[3]) +
             " (right), levelled.");
    else
        Line("// Outputs: the displacements of " + who(io[2]) + " (left) and " + who(io[3]) +
             " (right) in metres.");
    for (int side = 0; side < 2; ++side) {
        const char* name = side == 0 ? "Fader left" : "Fader right";
        const int i = FaderMass(side);
        if (i >= 0)
            Line(std::string("// \"") + name + "\" (-1..1 m) puts " + who(i) +
                 " there at rest whenever it moves, as Kymata's fader does.");
        else
            Line(std::string("// \"") + name + "\": none, its mass (" +
                 who(io[static_cast<std::size_t>(4 + side)]) +
                 ") is fixed, of weight 0 or an input mass.");
    }
    Line("//");
    Line("// Masses (m in 1e-9 kg, z0 in mm, v0 in m/s):");
    for (int i = 0; i < n; ++i) {
        const Mass& m = model.masses[i];
        std::string row = "//   mass " + std::to_string(i) + ": ";
        if (m.fixed == 1)
            row += "fixed";
        else
            row += "m " + Short(m.m) + (m.m == 0.0 ? " (weight 0: moves as it started)" : "");
        row += ", z0 " + Short(m.z0) + ", v0 " + Short(m.v0);
        const char* marks[] = {"input left",   "input right", "output left",
                               "output right", "fader left",  "fader right"};
        for (int k = 0; k < 6; ++k)
            if (io[static_cast<std::size_t>(k)] == i) row += std::string(", ") + marks[k];
        Line(row);
    }
    Line("// Links (stiffness in N/m, damping in 1e-9 N s/m; the first mass named is the");
    Line("// one the force law reads first):");
    for (int j = 0; j < l; ++j) {
        const Link& link = model.links[j];
        const int a = link.reverse == 1 ? link.massB : link.massA;
        const int b = link.reverse == 1 ? link.massA : link.massB;
        std::string row = "//   link " + std::to_string(j) + ": " + LinkTypeName(link.linkType) +
                          ", mass " + std::to_string(a) + " - mass " + std::to_string(b);
        if (link.reverse == 1) row += " (reversed)";
        if (link.linkType == kLinkBow)
            row += ", curve" + CurvePoints(link.curve);
        else if (link.linkType == kLinkGum)
            row += ", damping " + Short(link.damping) + ", curve" + CurvePoints(link.curve);
        else
            row += ", stiffness " + Short(link.stiffness) + ", damping " + Short(link.damping);
        Line(row);
    }
    Line();
    Line("declare name \"" + options.name + "\";");
    Line("declare description \"A Kymata model as a Faust program\";");
    // Architectures that read it play the voice polyphonically from MIDI.
    if (options.instrument) Line("declare options \"[midi:on][nvoices:8]\";");
    Line();
    Line("import(\"stdfaust.lib\");");
    Line();
}

void Generator::Step() {
    Line("// ---- the engine's step, the same in every exported model ----");
    Line();
    if (options.instrument) {
        Line("freq = hslider(\"freq [unit:Hz]\", 440, 20, 20000, 0.01);");
        Line("gain = hslider(\"gain\", 1, 0, 1, 0.01);");
        Line("gate = button(\"gate\");");
        Line("release = hslider(\"Release [unit:s]\", 0.3, 0.01, 10, 0.01);");
        Line();
        if (modes.hasLinearFundamental) {
            Line("// The rate at which the engine's recurrence rings the fundamental (eigenvalue");
            Line("// lambda of the linearised network, 1/s^2) at freq: cos(theta) = 1 - lambda /");
            Line("// (2 rate^2). Every stiffness then acts (freq / fundamental)^2 as strongly");
            Line("// per sample and every damping freq / fundamental times: the model made "
                 "smaller.");
            Line("lambda = " + Num(modes.fundamentalLambda) + ";");
            Line("theta = 2.0 * ma.PI * freq / ma.SR;");
            Line("rate = sqrt(lambda) / (2.0 * sin(theta / 2.0));");
        } else {
            Line("// No linear fundamental: the rate is scaled by the note's distance from C4.");
            Line("rate = ma.SR * " + Num(NoteFrequency(60)) + " / freq;");
        }
        Line("// Notes at which the network would be unstable at this sample rate stay silent.");
        Line("playable = (" + Num(modes.lambdaMax) +
             " / (rate * rate) < 4.0) & (rate > 0.0) & (freq < ma.SR / 2.0);");
        Line("// Each gate starts the model from its drawn state.");
        Line("first = gate > gate';");
        Line("// -60 dB over the release time once the key is let go.");
        Line("envelope = (\\(e).(select2(gate, e * pow(10.0, -3.0 / (release * ma.SR)), 1.0))) ~ "
             "_;");
        Line("// Output scale: metres to -6 dBFS for the root note at full velocity.");
        Line("level = " + Num(level) + ";");
        Line("strike = gain;");
    } else {
        Line("rate = ma.SR; // the network's sample rate");
        Line("first = 1 - 1'; // 1 at the first sample");
        Line("strike = 1.0;");
    }
    Line();
    Line("// Faust regroups sums and products as it likes, so its rounding would differ from");
    Line("// the engine's in the last bit, and a bowed or driven model can grow that into an");
    Line("// audible difference. keep(x) is x, but Faust cannot see through it: every sum");
    Line("// below is added in the engine's order.");
    Line("keep(x) = max(x, 0.0 - ma.MAX);");
    Line();
    Line("// A mass's displacement now and one sample earlier: its drawn start at the first");
    Line("// sample (z0, and z0 - v0 / rate), then what the step left.");
    Line("now(z, z0) = select2(first, z, z0 * strike);");
    Line("was(zp, z0, v0) = select2(first, zp, (z0 - v0 / rate) * strike);");
    Line("// A fader that moves puts its mass there at rest.");
    Line("fader(v, z) = select2(v != v', z, v);");
    Line();
    Line("// The engine's limit: +-1.0e7 m, and -1.0e7 for a number that is not one.");
    Line("limit(z) = select2(z > 1.0e7, select2(z > -1.0e7, -1.0e7, z), 1.0e7);");
    Line("// The position recurrence: 2 z - zp + dt^2 / m * force.");
    Line("move(inv, z, zp, force) = limit(keep(2.0 * z - zp) + inv * force);");
    Line("// A fixed mass, or one of weight 0, feels no force but keeps its motion.");
    Line("drift(z, zp) = limit(2.0 * z - zp);");
    Line("// dt^2 / m for m in 1e-9 kg.");
    Line("inverse(m) = 1.0 / keep(keep(keep(rate * rate) * m) * 1.0e-9);");
    Line("// Damping (1e-9 N s/m) divided by dt, and the total stiffness, in N/m.");
    Line("zRate(d) = keep(rate * d) * 1.0e-9;");
    Line("kTotal(k, d) = keep(zRate(d) + k);");
    Line();
    Line("// The force of each link type on its first mass (the second feels its negation),");
    Line("// from the displacements z and the earlier ones zp of its masses a and b.");
    Line("norm(k, d, za, zpa, zb, zpb) = keep((0.0 - kTotal(k, d)) * (za - zb) + zRate(d) * (zpa - "
         "zpb));");
    Line("// A spring that acts only while its masses touch (a not above b).");
    Line("hammer(k, d, za, zpa, zb, zpb) = select2(za > zb, norm(k, d, za, zpa, zb, zpb), 0.0);");
    Line("// A spring and damper that pushes instead of pulling: it feeds energy in.");
    Line("energy(k, d, za, zpa, zb, zpb) = 0.0 - norm(k, d, za, zpa, zb, zpb);");
    Line("// Friction read from a curve over the relative velocity.");
    Line("bow(curve, za, zpa, zb, zpb) = keep(0.0 - motion * curve(rate * motion))");
    Line("with { motion = keep(za - zb) - keep(zpa - zpb); };");
    Line("// A stiffness read from a curve over the elongation; damping as a spring's.");
    Line("gum(curve, d, za, zpa, zb, zpb) = keep((0.0 - keep(curve(keep(za - zb)) + zRate(d))) * "
         "(za - zb) + zRate(d) * (zpa - zpb));");
    Line("// The frames of the two curves: a Bow curve is 0 from +-1000 m/s on, a Gum");
    Line("// curve flat beyond +-1 m.");
    Line("bowCurve(segments, v) = select2((v > -1000.0) & (v < 1000.0), 0.0, segments(v));");
    Line("gumCurve(segments, y1, y7, d) = select2(d > -1.0, y1, select2(d >= 1.0, segments(d), "
         "y7));");
    Line();
}

void Generator::Network() {
    const int n = masses();
    const int l = model.links.count();
    Line("// ---- this model ----");
    Line();
    // The curves of the Bow and Gum links, one definition each.
    for (int j = 0; j < l; ++j) {
        const Link& link = model.links[j];
        if (link.linkType == kLinkBow) {
            const CurveTable t = ScaleBowCurve(link.curve);
            Line("curve" + std::to_string(j) + "(v) = bowCurve(segments, v)");
            Line("with { segments(v) = " + CurveSegments(t, "v") + "; };");
        } else if (link.linkType == kLinkGum) {
            const CurveTable t = ScaleGumCurve(link.curve);
            Line("curve" + std::to_string(j) + "(d) = gumCurve(segments, " + Num(t.y[1]) + ", " +
                 Num(t.y[7]) + ", d)");
            Line("with { segments(d) = " + CurveSegments(t, "d") + "; };");
        }
    }
    Line("faderLeft = hslider(\"Fader left [unit:m]\", 0, -1, 1, 0.01);");
    Line("faderRight = hslider(\"Fader right [unit:m]\", 0, -1, 1, 0.01);");
    Line();

    // Every mass sums the forces of its links in link order.
    std::vector<std::vector<std::string>> terms(static_cast<std::size_t>(n));
    for (int j = 0; j < l; ++j) {
        const Link& link = model.links[j];
        const int a = link.reverse == 1 ? link.massB : link.massA;
        const int b = link.reverse == 1 ? link.massA : link.massB;
        const std::string f = "link" + std::to_string(j);
        terms[static_cast<std::size_t>(a)].push_back("+" + f);
        terms[static_cast<std::size_t>(b)].push_back("-" + f);
    }

    std::string params, zs, zps;
    for (int i = 0; i < n; ++i) {
        zs += (i ? ", " : "") + std::string("z") + std::to_string(i);
        zps += (i ? ", " : "") + std::string("zp") + std::to_string(i);
    }
    Line("// One sample of the network: from every mass's displacement after the last step");
    Line("// (z) and before it (zp) and the two input signals, every mass's new displacement,");
    Line("// then its displacement now (the next sample's zp), then the two outputs.");
    Line("step(" + zs + ",");
    Line("     " + zps + ", inLeft, inRight) =");
    std::string nexts, nows;
    for (int i = 0; i < n; ++i) {
        nexts += (i ? ", " : "") + std::string("next") + std::to_string(i);
        nows += (i ? ", " : "") + std::string("now") + std::to_string(i);
    }
    Line("    " + nexts + ",");
    Line("    " + nows + ",");
    Line("    next" + std::to_string(io[2]) + ", next" + std::to_string(io[3]));
    Line("with {");
    const int faderMass[2] = {FaderMass(0), FaderMass(1)};
    for (int i = 0; i < n; ++i) {
        const Mass& m = model.masses[i];
        const std::string s = std::to_string(i);
        const std::string z0 = Num(0.001 * m.z0);
        Line("    // mass " + s);
        std::string now = "now(z" + s + ", " + z0 + ")";
        std::string was = "was(zp" + s + ", " + z0 + ", " + Num(m.v0) + ")";
        // The input masses follow their signals; the right one wins a shared mass.
        if (i == io[EngineArrays::kInputRight])
            now = "inRight";
        else if (i == io[EngineArrays::kInputLeft])
            now = "inLeft";
        for (int side = 0; side < 2; ++side)
            if (faderMass[side] == i) {
                const std::string v = side == 0 ? "faderLeft" : "faderRight";
                now = "fader(" + v + ", " + now + ")";
                was = "fader(" + v + ", " + was + ")";
            }
        Line("    now" + s + " = " + now + ";");
        Line("    was" + s + " = " + was + ";");
        if (Ground(i)) {
            Line("    next" + s + " = drift(now" + s + ", was" + s + ");");
            continue;
        }
        const auto& t = terms[static_cast<std::size_t>(i)];
        // The engine adds the forces one by one: each partial sum is kept.
        std::string sum;
        for (std::size_t k = 0; k < t.size(); ++k) {
            const std::string term = t[k].substr(1);
            if (k == 0)
                sum = t[k][0] == '+' ? term : "0.0 - " + term;
            else
                sum = (k > 1 ? "keep(" + sum + ")" : sum) + (t[k][0] == '+' ? " + " : " - ") + term;
        }
        if (t.empty()) sum = "0.0";
        Line("    next" + s + " = move(inverse(" + Num(m.m) + "), now" + s + ", was" + s + ", " +
             sum + ");");
    }
    for (int j = 0; j < l; ++j) {
        const Link& link = model.links[j];
        const std::string a = std::to_string(link.reverse == 1 ? link.massB : link.massA);
        const std::string b = std::to_string(link.reverse == 1 ? link.massA : link.massB);
        const std::string masses = "now" + a + ", was" + a + ", now" + b + ", was" + b;
        const std::string kd = Num(link.stiffness) + ", " + Num(link.damping);
        const std::string j_ = std::to_string(j);
        std::string law;
        switch (link.linkType) {
        case kLinkNorm:
            law = "norm(" + kd + ", " + masses + ")";
            break;
        case kLinkBow:
            law = "bow(curve" + j_ + ", " + masses + ")";
            break;
        case kLinkEnergy:
            law = "energy(" + kd + ", " + masses + ")";
            break;
        case kLinkGum:
            law = "gum(curve" + j_ + ", " + Num(link.damping) + ", " + masses + ")";
            break;
        default:
            law = "hammer(" + kd + ", " + masses + ")";
            break;
        }
        Line("    link" + j_ + " = " + law + "; // " + LinkTypeName(link.linkType) + ", mass " + a +
             " - mass " + b);
    }
    Line("};");
    Line();
    const std::string bus = std::to_string(2 * n);
    if (options.instrument) {
        Line("voice = (step ~ si.bus(" + bus + ")) : (si.block(" + bus + "), _, _);");
        Line("process = voice : par(i, 2, *(level * envelope * playable));");
        Line();
        Line("// The soft clip of Kymata's instrument, for architectures that mix the voices");
        Line("// through an effect (-effect auto).");
        Line("softClip(x) = select2(abs(x) <= 0.75, sign * (0.75 + 0.25 * ma.tanh((abs(x) - 0.75) "
             "/ 0.25)), x)");
        Line("with { sign = select2(x < 0.0, 1.0, -1.0); };");
        Line("effect = softClip, softClip;");
    } else {
        Line("process = (step ~ si.bus(" + bus + ")) : (si.block(" + bus + "), _, _);");
    }
}

} // namespace

FaustExportResult ExportFaustProgram(const Model& model, const SettingsBlock& settings,
                                     const FaustExportOptions& options) {
    FaustExportResult result;
    if (model.masses.count() == 0) {
        result.error = FaustExportError::kNoMasses;
        result.message = "the model has no masses to export";
        return result;
    }
    // The engine holds a mass of weight 0 still, as a fixed one (a render
    // refuses it as a slip of the pen, but the network is well defined).
    Model checked = model;
    for (Mass& m : checked.masses)
        if (m.m == 0.0) m.fixed = 1;
    std::string bad;
    if (!CheckModelNumbers(checked, &bad)) {
        result.error = FaustExportError::kBadNumber;
        result.message = bad;
        return result;
    }
    auto arrays = EngineArrays::Allocate();
    const int fs = std::max<int>(1, settings.renderOptions.sampleRate);
    const LoadResult loaded = arrays ? arrays->LoadModel(fs, model, settings) : LoadResult::kOk;
    if (loaded != LoadResult::kOk) {
        result.error = FaustExportError::kNotLoadable;
        result.message = LoadRefusalText(loaded);
        return result;
    }
    Generator g{model, settings, options, fs, {}, {}, 1.0, {}};
    g.io = settings.MarkerIndices();
    g.modes = AnalyseHeardModes(model, settings, fs);
    if (options.instrument && arrays) {
        // The level of a note at the model's own pitch: its peak in the first
        // second from the drawn state, without input.
        const int total = static_cast<int>(std::lround(kLevellingSeconds * fs));
        double peak = 0.0;
        for (int k = 0; k < total; ++k) {
            double left = 0.0, right = 0.0;
            arrays->Advance(0.0, 0.0, left, right);
            peak = std::max({peak, std::abs(left), std::abs(right)});
        }
        g.level = std::isfinite(peak) && peak >= kLevelFloor ? kLevelTarget / peak : 1.0;
    }
    g.Header();
    g.Step();
    g.Network();
    result.program = std::move(g.out);
    return result;
}

FaustExportResult WriteFaustProgram(const std::string& path, const Model& model,
                                    const SettingsBlock& settings,
                                    const FaustExportOptions& options) {
    FaustExportResult result = ExportFaustProgram(model, settings, options);
    if (result.error != FaustExportError::kOk) return result;
    std::string error;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.program.data());
    if (!ReplaceFile(path, std::span<const std::uint8_t>(bytes, result.program.size()), &error)) {
        result.error = FaustExportError::kNotWritten;
        result.message = error;
        result.program.clear();
    }
    return result;
}

std::string FaustModelName(const std::string& modelPath) {
    std::string name = modelPath;
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    // A name inside Faust's double quotes and comments: nothing that ends them.
    std::string clean;
    for (char c : name)
        clean += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 32) ? '_' : c;
    return clean.empty() ? "model" : clean;
}

} // namespace kymata
