#include "core/analysis/notes.h"

#include <cmath>
#include <cstdio>

namespace kymata {

double NoteFrequency(int note, double a4) {
    return a4 * std::exp2((note - 69) / 12.0);
}

double NoteNumber(double hz, double a4) {
    return 69.0 + 12.0 * std::log2(hz / a4);
}

NoteDeviation NearestNote(double hz, double a4) {
    const double n = NoteNumber(hz, a4);
    NoteDeviation d;
    d.note = static_cast<int>(std::lround(n));
    d.cents = (n - d.note) * 100.0;
    return d;
}

std::string NoteName(int note) {
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    // Floor division, so that notes below 0 still name their octave.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
    const int pitch = note - (octave + 1) * 12;
    return std::string(kNames[pitch]) + std::to_string(octave);
}

std::string NoteWithCents(double hz, double a4) {
    const NoteDeviation d = NearestNote(hz, a4);
    long cents = std::lround(d.cents);
    char text[32];
    std::snprintf(text, sizeof text, " %+ld cents", cents);
    return NoteName(d.note) + text;
}

} // namespace kymata
