// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Equal-tempered MIDI notes: frequency, nearest note of a frequency, names.
#include <string>

namespace kymata {

// The MIDI note nearest to a frequency and how far the frequency lies from it.
struct NoteDeviation {
    int note = 0;       // MIDI note number (60 = C4, 69 = A4)
    double cents = 0.0; // frequency above the note (negative: below), -50..+50
};

// Frequency in Hz of MIDI note `note` in equal temperament with A4 (note 69) at a4.
double NoteFrequency(int note, double a4 = 440.0);
// Fractional MIDI note of a frequency (69 at a4); hz must be > 0.
double NoteNumber(double hz, double a4 = 440.0);
// The nearest note to hz (> 0) and the deviation in cents.
NoteDeviation NearestNote(double hz, double a4 = 440.0);
// Scientific pitch name with sharps: 60 -> "C4", 35 -> "B1", 70 -> "A#4", 0 -> "C-1".
std::string NoteName(int note);
// A note given as a MIDI number ("60") or a name with an optional sharp or flat
// ("C4", "A#3", "Bb2", "c-1"); false unless it names a note 0..127.
bool ParseNote(const std::string& text, int& note);
// "B1 +22 cents": the nearest note of hz and its deviation rounded to whole cents.
std::string NoteWithCents(double hz, double a4 = 440.0);

} // namespace kymata
