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
// The trial run in ExportFaustProgram lasts this long: 44100 engine steps for a model drawn at
// 44100 Hz.
constexpr double kLevellingSeconds = 1.0;
// A peak below this counts as silence; the level then stays 1.0 instead of becoming a huge or
// infinite factor.
constexpr double kLevelFloor = 1.0e-12;

// A double as a Faust literal that reads back as the same double: the
// shortest round-trip form, always with a point or an exponent (Faust reads
// "1" as an integer).
std::string Num(double v) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // r.ec needs no check.
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    std::string s(text, r.ptr);
    // The 'n' in the set catches "inf" and "nan", which must not get a ".0". Otherwise "3" becomes
    // "3.0", and in the branch below "1e-09" becomes "1.0e-09".
    if (s.find_first_of(".en") == std::string::npos) {
        s += ".0";
    } else if (s.find('.') == std::string::npos && s.find('e') != std::string::npos) {
        s.insert(s.find('e'), ".0");
    }
    // The parentheses let a negative number follow an operator: CurveSegments writes "v - (-0.5)"
    // and not "v - -0.5".
    return v < 0 ? "(" + s + ")" : s;
}

// A number for the header's table, for a person.
std::string Short(double v) {
    char text[64];
    // Six significant digits are too few to read the same double back, so this belongs in comment
    // lines of the program and Num in its code.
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
    // Builds nested select2 calls. Faust's select2(c, a, b) gives a when c is 0 and b when it is
    // 1, so "x[k] < arg" picks line(k) as soon as point k is at or above the argument, and
    // otherwise goes one level deeper.
    std::string s;
    auto line = [&](int k) {
        // Segment k starts at point k - 1 but uses slope[k]. With x[k-1] = 1, y[k-1] = 2 and
        // slope[k] = 0.5, an argument of 3 gives 2 + 0.5 * (3 - 1) = 3.
        return "(" + Num(t.y[static_cast<std::size_t>(k - 1)]) + " + " +
               Num(t.slope[static_cast<std::size_t>(k)]) + " * (" + arg + " - " +
               Num(t.x[static_cast<std::size_t>(k - 1)]) + "))";
    };
    for (int k = 1; k <= Curve::kPoints; ++k)
        s += "select2(" + Num(t.x[static_cast<std::size_t>(k)]) + " < " + arg + ", " + line(k) +
             ",\n        ";
    // The innermost branch, reached when the argument lies above all the points tested in the
    // loop.
    s += line(8);
    // Closes the select2 calls the loop opened, one parenthesis for each.
    s.append(static_cast<std::size_t>(Curve::kPoints), ')');
    return s;
}

std::string CurvePoints(const Curve& c) {
    std::string s;
    for (const CurvePoint& p : c.points)
        s += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// Collects the program's text in out. It holds references, so the model, settings and options must
// outlive it. io, modes and level have to be filled in before header(), step() and network() run,
// because those write the values straight into the text.
struct Generator {
    const Model& model;
    const SettingsBlock& settings;
    const FaustExportOptions& options;
    int fs = 0;
    // Mass indices in the order input left, input right, output left, output right, fader left,
    // fader right. The marks in header() and the literal indices 2, 3 and 4 + side rely on this
    // order.
    std::array<std::int32_t, 6> io{};
    ModeAnalysis modes;
    double level = 1.0; // instrument only
    std::string out;

    int masses() const { return model.masses.count(); }
    // Masses that take no force. Weight 0 belongs here because inverse(m) in the generated program
    // divides by the mass.
    bool ground(int i) const {
        const Mass& m = model.masses[i];
        return m.fixed == 1 || m.m == 0.0;
    }
    bool input(int i) const {
        return i == io[EngineArrays::kInputLeft] || i == io[EngineArrays::kInputRight];
    }
    // The fader mass of side 0 or 1, or -1 when that fader cannot move it (an
    // input mass, a fixed mass or one of weight 0), as the faders decide.
    int faderMassOf(int side) const {
        // Relies on the right fader's index following the left one's directly.
        const int i = io[static_cast<std::size_t>(EngineArrays::kFaderLeft + side)];
        return input(i) || ground(i) ? -1 : i;
    }

    void line(const std::string& s = "") { out += s + "\n"; }

    void header();
    void step();
    void network();
};

void Generator::header() {
    const int n = masses();
    const int l = model.links.count();
    std::array<int, 5> perType{};
    for (const Link& link : model.links) {
        // Unknown types are counted as Hammer, in line with LinkTypeName and the default case in
        // network(); this also keeps the index inside the five counters.
        const std::uint8_t t =
            link.linkType <= kLinkGum ? link.linkType : static_cast<std::uint8_t>(kLinkHammer);
        ++perType[t];
    }
    std::string types;
    // Types with no links are left out, giving for example "3 Norm, 1 Bow".
    for (std::uint8_t t = 0; t <= kLinkGum; ++t)
        if (perType[t] > 0)
            types +=
                (types.empty() ? "" : ", ") + std::to_string(perType[t]) + " " + LinkTypeName(t);
    line("// " + options.name + ": a Kymata model as a Faust program, written by Kymata's export.");
    line("//");
    line("// " + std::to_string(n) + (n == 1 ? " mass" : " masses") + " and " + std::to_string(l) +
         (l == 1 ? " link" : " links") + (types.empty() ? "" : " (" + types + ")") + ", drawn at " +
         std::to_string(fs) + " Hz,");
    if (modes.hasLinearFundamental)
        line("// where its fundamental is " + FundamentalReport(modes) + ".");
    else
        line("// where it has no fundamental (no link acts as a spring at rest).");
    if (options.instrument) {
        line("// A polyphonic voice: freq, gain and gate as Faust's polyphonic architectures");
        line("// give them (faust2lv2 -nvoices 8, faust2jack -midi -nvoices 8). Each gate");
        line("// starts the model from its drawn state, struck as hard as gain says, and the");
        line("// network runs time-scaled so that its fundamental sounds at freq.");
    } else {
        line("// The network runs at the host's sample rate with the engine's own arithmetic,");
        line("// in the engine's order: at " + std::to_string(fs) +
             " Hz its two outputs are Kymata's render to the last");
        line("// bit (before Kymata scales each channel to its peak).");
    }
    line("//");
    auto who = [&](int i) { return "mass " + std::to_string(i); };
    line("// Inputs: the left and the right input signal (1.0 is 1 m) set the displacement");
    line("//   of " + who(io[0]) + " (left) and " + who(io[1]) +
         " (right) before every step, as a render's input file does.");
    if (options.instrument)
        line("// Outputs: the displacements of " + who(io[2]) + " (left) and " + who(io[3]) +
             " (right), levelled.");
    else
        line("// Outputs: the displacements of " + who(io[2]) + " (left) and " + who(io[3]) +
             " (right) in metres.");
    for (int side = 0; side < 2; ++side) {
        const char* name = side == 0 ? "Fader left" : "Fader right";
        const int i = faderMassOf(side);
        if (i >= 0)
            line(std::string("// \"") + name + "\" (-1..1 m) puts " + who(i) +
                 " there at rest whenever it moves, as Kymata's fader does.");
        else
            line(std::string("// \"") + name + "\": none, its mass (" +
                 who(io[static_cast<std::size_t>(4 + side)]) +
                 ") is fixed, of weight 0 or an input mass.");
    }
    line("//");
    line("// Masses (m in 1e-9 kg, z0 in mm, v0 in m/s):");
    for (int i = 0; i < n; ++i) {
        const Mass& m = model.masses[i];
        std::string row = "//   mass " + std::to_string(i) + ": ";
        // The fixed flag is tested before the weight, so a fixed mass of weight 0 is listed simply
        // as fixed.
        if (m.fixed == 1)
            row += "fixed";
        else
            row += "m " + Short(m.m) + (m.m == 0.0 ? " (weight 0: moves as it started)" : "");
        row += ", z0 " + Short(m.z0) + ", v0 " + Short(m.v0);
        // One mass may hold several roles, so the loop tests all six and appends each match.
        const char* marks[] = {"input left",   "input right", "output left",
                               "output right", "fader left",  "fader right"};
        for (int k = 0; k < 6; ++k)
            if (io[static_cast<std::size_t>(k)] == i) row += std::string(", ") + marks[k];
        line(row);
    }
    line("// Links (stiffness in N/m, damping in 1e-9 N s/m; the first mass named is the");
    line("// one the force law reads first):");
    for (int j = 0; j < l; ++j) {
        const Link& link = model.links[j];
        // A reversed link swaps its ends: massA 2 and massB 5 give a = 5 and b = 2. network() must
        // swap in the same way, or this table would name the wrong first mass.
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
        line(row);
    }
    line();
    // The name goes between the quotes as it stands, so it must hold no quote, backslash or line
    // break. FaustModelName makes names that meet this.
    line("declare name \"" + options.name + "\";");
    line("declare description \"A Kymata model as a Faust program\";");
    // Architectures that read it play the voice polyphonically from MIDI.
    if (options.instrument) line("declare options \"[midi:on][nvoices:8]\";");
    line();
    line("import(\"stdfaust.lib\");");
    line();
}

void Generator::step() {
    line("// ---- the engine's step, the same in every exported model ----");
    line();
    // Both branches must define rate, first and strike, which the shared definitions further down
    // use. The instrument branch also defines level, envelope and playable for the process line in
    // network().
    if (options.instrument) {
        line("freq = hslider(\"freq [unit:Hz]\", 440, 20, 20000, 0.01);");
        line("gain = hslider(\"gain\", 1, 0, 1, 0.01);");
        line("gate = button(\"gate\");");
        line("release = hslider(\"Release [unit:s]\", 0.3, 0.01, 10, 0.01);");
        line();
        if (modes.hasLinearFundamental) {
            line("// The rate at which the engine's recurrence rings the fundamental (eigenvalue");
            line("// lambda of the linearised network, 1/s^2) at freq: cos(theta) = 1 - lambda /");
            line("// (2 rate^2). Every stiffness then acts (freq / fundamental)^2 as strongly");
            line("// per sample and every damping freq / fundamental times: the model made "
                 "smaller.");
            line("lambda = " + Num(modes.fundamentalLambda) + ";");
            line("theta = 2.0 * ma.PI * freq / ma.SR;");
            // Follows from the formula above with 1 - cos(theta) = 2 sin^2(theta / 2). For a
            // fundamental of 440 Hz, sqrt(lambda) is about 2764.6; at a host rate of 44100 Hz,
            // freq 440 gives a rate of about 44107 and freq 880 about 22065, so each sample then
            // covers twice the model time.
            line("rate = sqrt(lambda) / (2.0 * sin(theta / 2.0));");
        } else {
            line("// No linear fundamental: the rate is scaled by the note's distance from C4.");
            // A freq twice that of note 60 halves the rate, and the network runs through its
            // motion twice as fast.
            line("rate = ma.SR * " + Num(NoteFrequency(60)) + " / freq;");
        }
        line("// Notes at which the network would be unstable at this sample rate stay silent.");
        // The recurrence has an oscillating solution only while lambda / rate^2 stays below 4,
        // since 1 - lambda / (2 rate^2) must stay above -1 to be a cosine. The largest eigenvalue
        // reaches that bound first. The result is 0 or 1 and multiplies the output in network().
        line("playable = (" + Num(modes.lambdaMax) +
             " / (rate * rate) < 4.0) & (rate > 0.0) & (freq < ma.SR / 2.0);");
        line("// Each gate starts the model from its drawn state.");
        // Compares the gate with its value one sample earlier, so it is 1 for a single sample at
        // each key press and 0 while the key is held.
        line("first = gate > gate';");
        line("// -60 dB over the release time once the key is let go.");
        // Held at 1 while the gate is on. With a release of 0.3 s at 44100 Hz the factor is
        // applied 13230 times, which multiplies out to 10^-3.
        line("envelope = (\\(e).(select2(gate, e * pow(10.0, -3.0 / (release * ma.SR)), 1.0))) ~ "
             "_;");
        line("// Output scale: metres to -6 dBFS for the root note at full velocity.");
        line("level = " + Num(level) + ";");
        line("strike = gain;");
    } else {
        line("rate = ma.SR; // the network's sample rate");
        line("first = 1 - 1'; // 1 at the first sample");
        // Leaves the drawn start unscaled, so now() and was() can be shared with the instrument.
        line("strike = 1.0;");
    }
    line();
    line("// Faust regroups sums and products as it likes, so its rounding would differ from");
    line("// the engine's in the last bit, and a bowed or driven model can grow that into an");
    line("// audible difference. keep(x) is x, but Faust cannot see through it: every sum");
    line("// below is added in the engine's order.");
    line("keep(x) = max(x, 0.0 - ma.MAX);");
    line();
    line("// A mass's displacement now and one sample earlier: its drawn start at the first");
    line("// sample (z0, and z0 - v0 / rate), then what the step left.");
    line("now(z, z0) = select2(first, z, z0 * strike);");
    // The earlier displacement carries the starting velocity: 1 m/s at a rate of 44100 sets it
    // about 0.0000227 m behind z0. Scaling the whole difference by strike scales position and
    // velocity alike.
    line("was(zp, z0, v0) = select2(first, zp, (z0 - v0 / rate) * strike);");
    line("// A fader that moves puts its mass there at rest.");
    // network() wraps both now and was in this. Setting the two to the same value is what leaves
    // the mass without velocity.
    line("fader(v, z) = select2(v != v', z, v);");
    line();
    line("// The engine's limit: +-1.0e7 m, and -1.0e7 for a number that is not one.");
    // The order of the comparisons matters: a NaN fails both of them and so falls through to
    // -1.0e7.
    line("limit(z) = select2(z > 1.0e7, select2(z > -1.0e7, -1.0e7, z), 1.0e7);");
    line("// The position recurrence: 2 z - zp + dt^2 / m * force.");
    line("move(inv, z, zp, force) = limit(keep(2.0 * z - zp) + inv * force);");
    line("// A fixed mass, or one of weight 0, feels no force but keeps its motion.");
    // Repeats the last movement: from 0.002 to 0.003 the next value is 0.004. Where both values
    // are equal the mass stays put.
    line("drift(z, zp) = limit(2.0 * z - zp);");
    line("// dt^2 / m for m in 1e-9 kg.");
    // With m = 1000 and a rate of 44100 the divisor is 1944.81, so a force of 1 N adds about
    // 0.000514 m to the next displacement.
    line("inverse(m) = 1.0 / keep(keep(keep(rate * rate) * m) * 1.0e-9);");
    line("// Damping (1e-9 N s/m) divided by dt, and the total stiffness, in N/m.");
    line("zRate(d) = keep(rate * d) * 1.0e-9;");
    line("kTotal(k, d) = keep(zRate(d) + k);");
    line();
    line("// The force of each link type on its first mass (the second feels its negation),");
    line("// from the displacements z and the earlier ones zp of its masses a and b.");
    // Equals -k * d1 - zRate * (d1 - d0), where d1 and d0 are the current and earlier elongation.
    // With k = 100, zRate = 10, d1 = 0.002 and d0 = 0.001 it gives -0.22 + 0.01 = -0.21 N.
    line("norm(k, d, za, zpa, zb, zpb) = keep((0.0 - kTotal(k, d)) * (za - zb) + zRate(d) * (zpa - "
         "zpb));");
    line("// A spring that acts only while its masses touch (a not above b).");
    line("hammer(k, d, za, zpa, zb, zpb) = select2(za > zb, norm(k, d, za, zpa, zb, zpb), 0.0);");
    line("// A spring and damper that pushes instead of pulling: it feeds energy in.");
    line("energy(k, d, za, zpa, zb, zpb) = 0.0 - norm(k, d, za, zpa, zb, zpb);");
    line("// Friction read from a curve over the relative velocity.");
    // motion is the change in elongation over one sample; times rate it is the relative velocity
    // in m/s at which the curve is read.
    line("bow(curve, za, zpa, zb, zpb) = keep(0.0 - motion * curve(rate * motion))");
    line("with { motion = keep(za - zb) - keep(zpa - zpb); };");
    line("// A stiffness read from a curve over the elongation; damping as a spring's.");
    // The same form as norm, with the curve's value at the current elongation in place of the
    // constant stiffness k.
    line("gum(curve, d, za, zpa, zb, zpb) = keep((0.0 - keep(curve(keep(za - zb)) + zRate(d))) * "
         "(za - zb) + zRate(d) * (zpa - zpb));");
    line("// The frames of the two curves: a Bow curve is 0 from +-1000 m/s on, a Gum");
    line("// curve flat beyond +-1 m.");
    line("bowCurve(segments, v) = select2((v > -1000.0) & (v < 1000.0), 0.0, segments(v));");
    // The outer test handles the lower end and the inner one the upper end, so segments is used
    // only for -1 < d < 1.
    line("gumCurve(segments, y1, y7, d) = select2(d > -1.0, y1, select2(d >= 1.0, segments(d), "
         "y7));");
    line();
}

void Generator::network() {
    const int n = masses();
    const int l = model.links.count();
    line("// ---- this model ----");
    line();
    // The curves of the Bow and Gum links, one definition each.
    for (int j = 0; j < l; ++j) {
        const Link& link = model.links[j];
        if (link.linkType == kLinkBow) {
            // The scaled points are written out as literals, so the program needs no table at run
            // time. The link's number in the curve's name ties it to the force law written further
            // down.
            const CurveTable t = ScaleBowCurve(link.curve);
            line("curve" + std::to_string(j) + "(v) = bowCurve(segments, v)");
            line("with { segments(v) = " + CurveSegments(t, "v") + "; };");
        } else if (link.linkType == kLinkGum) {
            const CurveTable t = ScaleGumCurve(link.curve);
            line("curve" + std::to_string(j) + "(d) = gumCurve(segments, " + Num(t.y[1]) + ", " +
                 Num(t.y[7]) + ", d)");
            line("with { segments(d) = " + CurveSegments(t, "d") + "; };");
        }
    }
    // Both sliders are defined even if faderMassOf gives -1 for a side; no mass then refers to
    // that slider.
    line("faderLeft = hslider(\"Fader left [unit:m]\", 0, -1, 1, 0.01);");
    line("faderRight = hslider(\"Fader right [unit:m]\", 0, -1, 1, 0.01);");
    line();

    // Every mass sums the forces of its links in link order.
    std::vector<std::vector<std::string>> terms(static_cast<std::size_t>(n));
    for (int j = 0; j < l; ++j) {
        const Link& link = model.links[j];
        const int a = link.reverse == 1 ? link.massB : link.massA;
        const int b = link.reverse == 1 ? link.massA : link.massB;
        const std::string f = "link" + std::to_string(j);
        // The sign is kept as the first character. Each link adds its force to mass a and takes it
        // from mass b, so the two forces are equal and opposite.
        terms[static_cast<std::size_t>(a)].push_back("+" + f);
        terms[static_cast<std::size_t>(b)].push_back("-" + f);
    }

    std::string params, zs, zps;
    for (int i = 0; i < n; ++i) {
        // The feedback in process connects by position, so these parameters must stand in the same
        // order as the outputs below: the next values return as z and the now values as zp.
        zs += (i ? ", " : "") + std::string("z") + std::to_string(i);
        zps += (i ? ", " : "") + std::string("zp") + std::to_string(i);
    }
    line("// One sample of the network: from every mass's displacement after the last step");
    line("// (z) and before it (zp) and the two input signals, every mass's new displacement,");
    line("// then its displacement now (the next sample's zp), then the two outputs.");
    line("step(" + zs + ",");
    line("     " + zps + ", inLeft, inRight) =");
    std::string nexts, nows;
    for (int i = 0; i < n; ++i) {
        nexts += (i ? ", " : "") + std::string("next") + std::to_string(i);
        nows += (i ? ", " : "") + std::string("now") + std::to_string(i);
    }
    line("    " + nexts + ",");
    line("    " + nows + ",");
    // The outputs are the displacements after the step, not the ones the forces were computed
    // from.
    line("    next" + std::to_string(io[2]) + ", next" + std::to_string(io[3]));
    line("with {");
    const int faderMass[2] = {faderMassOf(0), faderMassOf(1)};
    for (int i = 0; i < n; ++i) {
        const Mass& m = model.masses[i];
        const std::string s = std::to_string(i);
        // The model holds z0 in mm and the program computes in metres: 5 becomes 0.005. v0 is
        // already in m/s.
        const std::string z0 = Num(0.001 * m.z0);
        line("    // mass " + s);
        std::string now = "now(z" + s + ", " + z0 + ")";
        std::string was = "was(zp" + s + ", " + z0 + ", " + Num(m.v0) + ")";
        // The input masses follow their signals; the right one wins a shared mass.
        if (i == io[EngineArrays::kInputRight])
            now = "inRight";
        else if (i == io[EngineArrays::kInputLeft])
            now = "inLeft";
        // If both faders hold the same mass, the right one wraps the left and wins when both move
        // in the same sample. A fader never wraps an input signal, because faderMassOf rejects
        // input masses.
        for (int side = 0; side < 2; ++side)
            if (faderMass[side] == i) {
                const std::string v = side == 0 ? "faderLeft" : "faderRight";
                now = "fader(" + v + ", " + now + ")";
                was = "fader(" + v + ", " + was + ")";
            }
        line("    now" + s + " = " + now + ";");
        line("    was" + s + " = " + was + ";");
        // The collected force terms are ignored here, but links to this mass still read its now
        // and was, so it acts on its neighbours as a support.
        if (ground(i)) {
            line("    next" + s + " = drift(now" + s + ", was" + s + ");");
            continue;
        }
        const auto& t = terms[static_cast<std::size_t>(i)];
        // The engine adds the forces one by one: each partial sum is kept.
        std::string sum;
        // The terms +link0, -link2, +link5 become "keep(link0 - link2) + link5". The first sum
        // needs no keep until a third term follows, and a leading minus is written as "0.0 -
        // link0".
        for (std::size_t k = 0; k < t.size(); ++k) {
            const std::string term = t[k].substr(1);
            if (k == 0)
                sum = t[k][0] == '+' ? term : "0.0 - " + term;
            else
                sum = (k > 1 ? "keep(" + sum + ")" : sum) + (t[k][0] == '+' ? " + " : " - ") + term;
        }
        // A mass without links feels no force and moves on at its starting velocity.
        if (t.empty()) sum = "0.0";
        line("    next" + s + " = move(inverse(" + Num(m.m) + "), now" + s + ", was" + s + ", " +
             sum + ");");
    }
    for (int j = 0; j < l; ++j) {
        const Link& link = model.links[j];
        const std::string a = std::to_string(link.reverse == 1 ? link.massB : link.massA);
        const std::string b = std::to_string(link.reverse == 1 ? link.massA : link.massB);
        // The forces read now and was, never next, so all links see the same instant whatever
        // order the masses are updated in.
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
        // Unknown types get the Hammer law, matching the name LinkTypeName writes at the end of
        // the line.
        default:
            law = "hammer(" + kd + ", " + masses + ")";
            break;
        }
        line("    link" + j_ + " = " + law + "; // " + LinkTypeName(link.linkType) + ", mass " + a +
             " - mass " + b);
    }
    line("};");
    line();
    // One z and one zp for each mass. With 3 masses 6 signals are fed back, and step has 8
    // outputs.
    const std::string bus = std::to_string(2 * n);
    if (options.instrument) {
        // The ~ operator feeds the first 2n outputs back one sample later, which leaves inLeft and
        // inRight as the inputs. si.block then drops those state signals and the last two outputs
        // pass through.
        line("voice = (step ~ si.bus(" + bus + ")) : (si.block(" + bus + "), _, _);");
        line("process = voice : par(i, 2, *(level * envelope * playable));");
        line();
        line("// The soft clip of Kymata's instrument, for architectures that mix the voices");
        line("// through an effect (-effect auto).");
        // Up to 0.75 the signal is unchanged; beyond that it bends towards 1. An input of 1.0
        // gives 0.75 + 0.25 * tanh(1), about 0.94, and the slope is 1 on both sides of the joint.
        line("softClip(x) = select2(abs(x) <= 0.75, sign * (0.75 + 0.25 * ma.tanh((abs(x) - 0.75) "
             "/ 0.25)), x)");
        line("with { sign = select2(x < 0.0, 1.0, -1.0); };");
        line("effect = softClip, softClip;");
    } else {
        line("process = (step ~ si.bus(" + bus + ")) : (si.block(" + bus + "), _, _);");
    }
}

} // namespace

// Runs every check before any text is made, so an error returns with the program still empty. The
// steps after that fill the generator and then let it write.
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
    // The change is made in the copy, which serves the number check alone. Loading, analysis and
    // the text use the caller's model, so the header can still report a weight of 0.
    for (Mass& m : checked.masses)
        if (m.m == 0.0) m.fixed = 1;
    std::string bad;
    if (!CheckModelNumbers(checked, &bad)) {
        result.error = FaustExportError::kBadNumber;
        result.message = bad;
        return result;
    }
    auto arrays = EngineArrays::allocate();
    // Kept at 1 or more, as this rate also sets the number of levelling steps.
    const int fs = std::max<int>(1, settings.renderOptions.sampleRate);
    const LoadResult loaded = arrays ? arrays->loadModel(fs, model, settings) : LoadResult::kOk;
    if (loaded != LoadResult::kOk) {
        result.error = FaustExportError::kNotLoadable;
        result.message = LoadRefusalText(loaded);
        return result;
    }
    // Aggregate initialisation goes by position, so a member added to or moved within Generator
    // must be matched here.
    Generator g{model, settings, options, fs, {}, {}, 1.0, {}};
    g.io = settings.markerIndices();
    g.modes = AnalyseHeardModes(model, settings, fs);
    // The trial run moves the loaded network on from its drawn state, so arrays no longer holds
    // that state afterwards.
    if (options.instrument && arrays) {
        // The level of a note at the model's own pitch: its peak in the first
        // second from the drawn state, without input.
        const int total = static_cast<int>(std::lround(kLevellingSeconds * fs));
        double peak = 0.0;
        for (int k = 0; k < total; ++k) {
            double left = 0.0, right = 0.0;
            arrays->advance(0.0, 0.0, left, right);
            peak = std::max({peak, std::abs(left), std::abs(right)});
        }
        // The target is about 0.501, so a peak of 0.02 m gives a level of about 25.06.
        g.level = std::isfinite(peak) && peak >= kLevelFloor ? kLevelTarget / peak : 1.0;
    }
    // Each call appends to out, so their order is the order of the program's parts.
    g.header();
    g.step();
    g.network();
    result.program = std::move(g.out);
    return result;
}

FaustExportResult WriteFaustProgram(const std::string& path, const Model& model,
                                    const SettingsBlock& settings,
                                    const FaustExportOptions& options) {
    FaustExportResult result = ExportFaustProgram(model, settings, options);
    // A failed export returns before the file is touched.
    if (result.error != FaustExportError::kOk) return result;
    std::string error;
    // A view into result.program, so the string must stay unchanged until ReplaceFile returns.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(result.program.data());
    if (!ReplaceFile(path, std::span<const std::uint8_t>(bytes, result.program.size()), &error)) {
        result.error = FaustExportError::kNotWritten;
        result.message = error;
        // Keeps the rule that a result with an error carries no program, though the text was
        // complete.
        result.program.clear();
    }
    return result;
}

std::string FaustModelName(const std::string& modelPath) {
    std::string name = modelPath;
    // Both separators are searched for, so a path in Windows or in POSIX form loses its folder on
    // any platform.
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const auto dot = name.rfind('.');
    // The last dot ends the name, so "a.b.kym" gives "a.b". A leading dot is kept: ".kym" stays
    // whole instead of becoming empty.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    // A name inside Faust's double quotes and comments: nothing that ends them.
    std::string clean;
    // The cast matters where char is signed: bytes from 128 up would otherwise be negative, count
    // as below 32 and turn accented letters into underscores.
    for (char c : name)
        clean += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 32) ? '_' : c;
    // A path that ends in a separator leaves nothing, and the fallback name is used.
    return clean.empty() ? "model" : clean;
}

} // namespace kymata
