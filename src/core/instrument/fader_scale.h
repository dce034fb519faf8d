// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The faders' value scale, shared by MIDI controllers that stand in for them.

namespace kymata {

// The value of a fader at scroll position 0 (top) .. 100 (bottom), in metres:
// +1.00 at the top through 0.00 in the middle to -1.00 at the bottom, finer near
// the middle, rounded to two decimals as it is shown.
double FaderValueAt(int position);

// The fader position a MIDI controller value 0..127 stands for: 127 at the top,
// 0 at the bottom, 64 in the middle.
int FaderPositionOfController(int value);

} // namespace kymata
