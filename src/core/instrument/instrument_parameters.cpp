// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/instrument_parameters.h"

#include <array>
#include <cmath>

namespace kymata {
namespace {

// Holds the constant table of parameters and answers lookups from it. A symbol is found by
// scanning the rows, an id by indexing them, and both the clamp and the range test take their
// limits from the row so found. The label arrays here are what the choices spans in the table
// point to, so they have to live as long as it does.
constexpr std::array<std::string_view, 3> kVelocityCurves{"Soft", "Linear", "Hard"};
constexpr std::array<std::string_view, 2> kOffOn{"Off", "On"};

using P = InstrumentParameter;
using G = ParameterGlide;

// Ranges chosen for players: tuning spans a whole tone around 440 Hz (415 Hz
// baroque and 466 Hz included), the level reaches down to near silence.
const std::array<ParameterInfo, kParameterCount> kTable{{
    {P::kGain, "gain", "Gain", "dB", "--gain", -60.0, 12.0, 0.0, false, G::kGlide, {}},
    {P::kRelease, "release", "Release", "s", "--release", 0.01, 10.0, 0.3, false, G::kNextNote, {}},
    {P::kBendRange,
     "bend_range",
     "Pitch-bend range",
     "semitones",
     "--bend-range",
     0.0,
     24.0,
     2.0,
     false,
     G::kGlide,
     {}},
    {P::kTuning,
     "tuning",
     "Tuning (A4)",
     "Hz",
     "--tuning",
     392.0,
     494.0,
     440.0,
     false,
     G::kGlide,
     {}},
    {P::kFaderLeft, "fader_left", "Fader left (CC 1)", "", "", 0.0, 1.0, 0.0, false, G::kGlide, {}},
    {P::kFaderRight,
     "fader_right",
     "Fader right (CC 11)",
     "",
     "",
     0.0,
     1.0,
     0.0,
     false,
     G::kGlide,
     {}},
    {P::kPolyphony,
     "polyphony",
     "Polyphony",
     "",
     "--voices",
     1.0,
     64.0,
     8.0,
     true,
     G::kStructural,
     {}},
    {P::kMpe, "mpe", "MPE", "", "--mpe", 0.0, 1.0, 0.0, true, G::kStructural, kOffOn},
    {P::kMpeBendRange,
     "mpe_bend_range",
     "MPE pitch-bend range",
     "semitones",
     "--mpe-bend-range",
     0.0,
     96.0,
     48.0,
     false,
     G::kGlide,
     {}},
    {P::kVelocityCurve, "velocity_curve", "Velocity curve", "", "--velocity-curve", 0.0, 2.0, 1.0,
     true, G::kNextNote, kVelocityCurves},
    {P::kInputFollowsPitch, "input_follows_pitch", "Input follows pitch", "", "", 0.0, 1.0, 1.0,
     true, G::kNextNote, kOffOn},
}};

} // namespace

std::span<const ParameterInfo> InstrumentParameters() {
    return kTable;
}

// The enum value is the row index, unchecked, so the table rows must keep the enum's order and p
// must be a real enumerator.
const ParameterInfo& InfoOf(InstrumentParameter p) {
    return kTable[static_cast<std::size_t>(p)];
}

// Matches the whole symbol, case included; display names and command-line options are not
// searched.
std::optional<InstrumentParameter> ParameterBySymbol(std::string_view symbol) {
    for (const ParameterInfo& info : kTable) {
        if (info.symbol == symbol) {
            return info.id;
        }
    }
    return std::nullopt;
}

double ClampParameter(InstrumentParameter p, double v) {
    const ParameterInfo& info = InfoOf(p);
    // NaN compares false with both limits and would otherwise pass through the clamp below
    // unchanged.
    if (!std::isfinite(v)) {
        return info.defaultValue;
    }
    if (info.integer) {
        // Halves go to the even neighbour in the default rounding mode: a polyphony of 8.5 becomes
        // 8, and 70.2 becomes 70, then 64.
        v = std::nearbyint(v);
    }
    return v < info.minimum ? info.minimum : (v > info.maximum ? info.maximum : v);
}

bool InRange(InstrumentParameter p, double v) {
    const ParameterInfo& info = InfoOf(p);
    // Both limits are included. A polyphony of 8.5 fails here, although ClampParameter would
    // accept it and round.
    return std::isfinite(v) && v >= info.minimum && v <= info.maximum &&
           (!info.integer || v == std::nearbyint(v));
}

} // namespace kymata
