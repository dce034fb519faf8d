// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What kymata-cli info and the desktop program's Info dialog say about a
// model's modes and stability, in the same words.
#include "core/analysis/modes.h"

#include <string>

namespace kymata {

// "stable at 22050 Hz" or "unstable at 22050 Hz: it needs more than 30512 Hz
// (stiffest: link 3, mass 7)".
std::string StabilityVerdict(const ModeAnalysis& modes);

// "62.17 Hz, B1 +12 cents", or "none (no link acts as a spring)" without a linear mode;
// a pitch that is not the lowest mode says where it comes from ("... (measured from
// a render)", "... (the lowest mode heard; the lowest, 142.70 Hz, is not)").
std::string FundamentalReport(const ModeAnalysis& modes);

} // namespace kymata
