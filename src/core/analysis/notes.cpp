// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/notes.h"

#include <cctype>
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
    // Measured from the rounded note, so the sign tells the side: 62.17 Hz is note 35.12, which
    // gives 35 and about +12 cents.
    d.cents = (n - d.note) * 100.0;
    return d;
}

std::string NoteName(int note) {
    static const char* const kNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    // Floor division, so that notes below 0 still name their octave.
    const int octave = (note >= 0 ? note / 12 : (note - 11) / 12) - 1;
    // Stays within 0..11 for negative notes too: -1 gets octave -2 and pitch 11, "B-2".
    const int pitch = note - (octave + 1) * 12;
    return std::string(kNames[pitch]) + std::to_string(octave);
}

bool ParseNote(const std::string& text, int& note) {
    if (text.empty()) return false;
    std::size_t i = 0;
    int value = 0;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        // Stopping after four digits keeps value from overflowing; a fifth leaves i short of the
        // end, and the final check refuses the text.
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i < 4; ++i)
            value = value * 10 + (text[i] - '0');
    } else {
        static const int kPitch[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if (letter < 'A' || letter > 'G') return false;
        value = kPitch[letter - 'A'];
        i = 1;
        // Only a lower-case b is a flat, while the letter before it may have either case, so "bb2"
        // is B flat.
        if (i < text.size() && (text[i] == '#' || text[i] == 'b'))
            value += text[i++] == '#' ? 1 : -1;
        bool negative = false;
        if (i < text.size() && text[i] == '-') {
            negative = true;
            ++i;
        }
        if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        // One octave digit is read; "C10" leaves a character over and fails below.
        const int octave = text[i++] - '0';
        // "Bb2" gives 11 - 1 + 36 = 46. An accidental may cross the octave: "Cb4" is -1 + 60 = 59,
        // the same as B3.
        value += ((negative ? -octave : octave) + 1) * 12;
    }
    if (i != text.size() || value < 0 || value > 127) return false;
    // Written only on success, so a refused text leaves the caller's note as it was.
    note = value;
    return true;
}

std::string NoteWithCents(double hz, double a4) {
    const NoteDeviation d = NearestNote(hz, a4);
    // Rounding to an integer first makes a deviation of -0.3 print as "+0", not "-0".
    long cents = std::lround(d.cents);
    char text[32];
    std::snprintf(text, sizeof text, " %+ld cents", cents);
    return NoteName(d.note) + text;
}

} // namespace kymata
