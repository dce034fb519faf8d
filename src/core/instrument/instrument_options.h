// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a model is played as an instrument: shared by the model preparation and
// the instrument itself.

namespace kymata {

struct InstrumentOptions {
    static constexpr int kMaxVoices = 64;

    int voices = 8;              // 1..kMaxVoices, fixed when the Instrument is made
    double tuningA4 = 440.0;     // Hz
    double releaseSeconds = 0.3; // note-off to -60 dB
    double pitchBendRange = 2.0; // semitones either way
    double gainDb = 0.0;         // on top of the model's level
    int rootNote = -1;           // -1: the note nearest the model's fundamental
    bool mpe = false;            // the lower MPE zone over every other channel
    int velocityCurve = 1;       // 0 soft, 1 linear, 2 hard
    bool inputFollowsPitch = true;
};

} // namespace kymata
