// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Advice that can be followed when a network would explode: the stiffness at
// which its stiffest link lets it ring stably at the rate it is rendered at.
#include "core/analysis/modes.h"

#include <optional>

namespace kymata {

// For an unstable analysis whose stiffest link is a Norm link: a stiffness
// (N/m, below the link's own) at which the network, with only that link
// changed, is stable at unstable.sampleRate, checked with AnalyseModes.
// Nothing when the stiffest link is of another type or when no stiffness of
// that link alone makes the network stable (other links are too stiff too).
// Runs a few analyses: call it off the interface thread.
std::optional<double> StableStiffness(const Model& model, const SettingsBlock& settings,
                                      const ModeAnalysis& unstable);

} // namespace kymata
