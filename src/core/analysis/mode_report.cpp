// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/mode_report.h"

#include "core/analysis/notes.h"

#include <cmath>
#include <cstdio>

namespace kymata {

std::string StabilityVerdict(const ModeAnalysis& modes) {
    char text[200];
    if (modes.stable) {
        std::snprintf(text, sizeof text, "stable at %.0f Hz", modes.sampleRate);
        return text;
    }
    // Rounded down because the text says "more than": a limit of 30512.7 reads as 30512, where
    // %.0f alone would print 30513.
    std::snprintf(text, sizeof text, "unstable at %.0f Hz: it needs more than %.0f Hz",
                  modes.sampleRate, std::floor(modes.minStableSampleRate));
    std::string verdict = text;
    if (modes.stiffestLink >= 0 || modes.stiffestMass >= 0) {
        verdict += " (stiffest:";
        if (modes.stiffestLink >= 0) verdict += " link " + std::to_string(modes.stiffestLink);
        if (modes.stiffestLink >= 0 && modes.stiffestMass >= 0) verdict += ",";
        if (modes.stiffestMass >= 0) verdict += " mass " + std::to_string(modes.stiffestMass);
        verdict += ")";
    }
    return verdict;
}

std::string FundamentalReport(const ModeAnalysis& modes) {
    // Tested first because an analysis without a free mass has no linear fundamental either, and
    // this is the more specific reason.
    if (!modes.hasFreeMass) return "none (no mass moves)";
    if (!modes.hasLinearFundamental) return "none (no link acts as a spring)";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f Hz, ", modes.fundamentalHz);
    std::string result = text + NoteWithCents(modes.fundamentalHz);
    // A heard fundamental may itself be the lowest mode, and then nothing is added. The exact
    // comparison holds up because both values then come from the same eigenvalue and rate through
    // DiscreteModeFrequency.
    if (modes.pitch == ModeAnalysis::Pitch::kMeasured) {
        result += " (measured from a render)";
    } else if (modes.pitch == ModeAnalysis::Pitch::kLowestHeardMode &&
               modes.fundamentalHz != modes.lowestModeHz) {
        // The buffer can be reused, since result already holds its own copy of the first text.
        std::snprintf(text, sizeof text, "%.2f Hz", modes.lowestModeHz);
        result += std::string(" (the lowest mode heard; the lowest, ") + text + ", is not)";
    }
    return result;
}

} // namespace kymata
