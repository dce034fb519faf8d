// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the modes and info commands say about a model's modes and stability:
// the core's words, which the Info dialog uses too.
#include "core/analysis/mode_report.h"

namespace kymata::cli {

using kymata::StabilityVerdict;

inline std::string FundamentalText(const ModeAnalysis& modes) {
    return FundamentalReport(modes);
}

} // namespace kymata::cli
