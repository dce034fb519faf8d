// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one table of the instrument's parameters. The Instrument's setters, the
// plugin's control ports (its .ttl is generated from this table), the
// Instrument window's controls and the command line's options all read their
// symbol, range, default and glide from here, so that no two can disagree.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace kymata {

enum class InstrumentParameter : int {
    kGain,              // dB on top of the model's level
    kRelease,           // seconds from note-off to -60 dB
    kBendRange,         // semitones either way, the channel's (non-MPE) pitch bend
    kTuning,            // Hz of A4
    kFaderLeft,         // 0..1 of the left fader mass's travel (0: the model as drawn)
    kFaderRight,        // 0..1 of the right fader mass's travel
    kPolyphony,         // voices that sound at once
    kMpe,               // 0 off, 1 on: member channels carry per-note expression
    kMpeBendRange,      // semitones either way of a member channel's pitch bend
    kVelocityCurve,     // 0 soft, 1 linear, 2 hard
    kInputFollowsPitch, // 1: a model's input file is time-scaled with the note
};
inline constexpr int kParameterCount =
    static_cast<int>(InstrumentParameter::kInputFollowsPitch) + 1;

// How a change reaches the sound.
enum class ParameterGlide {
    kNextNote,   // applies to notes started (or released) from now on
    kGlide,      // sounding notes glide to the new value over glideSeconds
    kStructural, // applies at once (polyphony, switches), never cutting a note
};

struct ParameterInfo {
    InstrumentParameter id;
    std::string_view symbol;    // LV2 port symbol; stable, stored in projects
    std::string_view name;      // what a user reads
    std::string_view unit;      // "dB", "s", "Hz", "semitones", "" (none)
    std::string_view cliOption; // the command line's option ("" when it has none)
    double minimum;
    double maximum;
    double defaultValue;
    bool integer; // whole numbers only (a toggle or a choice is integer)
    ParameterGlide glide;
    std::span<const std::string_view> choices; // labels of 0, 1, ... for a choice
};

// Every parameter, in the order of InstrumentParameter.
std::span<const ParameterInfo> InstrumentParameters();
const ParameterInfo& InfoOf(InstrumentParameter p);
// By symbol; nullopt when no parameter has it.
std::optional<InstrumentParameter> ParameterBySymbol(std::string_view symbol);

// v brought into the parameter's range (rounded when it is integer); the default
// when v is not finite.
double ClampParameter(InstrumentParameter p, double v);
// True when v lies in the range (and is whole, for an integer parameter).
bool InRange(InstrumentParameter p, double v);

// Continuous controls glide over this long, counted in samples at the
// instrument's rate, so that the output does not depend on the block size.
inline constexpr double kGlideSeconds = 0.005;

} // namespace kymata
