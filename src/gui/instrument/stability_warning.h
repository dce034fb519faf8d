// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The network's modes for the interface: computed off its thread, the warning
// before a render or a live play of a network that would explode, and the
// line that names the fundamental.
#include "core/analysis/modes.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kymata {

// AnalyseHeardModes on a worker thread; the interface keeps painting meanwhile (it
// takes no input: the caller is in the middle of a command).
ModeAnalysis AnalyseModesWaiting(const Model& model, const SettingsBlock& settings, double fs);

// The warning's text for an unstable analysis: the stiffest link and mass,
// the lowest sample rate at which the network stays stable and, when known,
// the stiffness at which the stiffest link would be stable at the rate.
QString UnstableText(const ModeAnalysis& analysis, const Model& model,
                     std::optional<double> stableStiffness = std::nullopt);

// Nothing to ask when the analysis is stable (true). Otherwise shows the
// warning (caption as given, exclamation icon) with "Render anyway", a button
// that selects the link and mass it names (selectCulprits, when given) and
// "Cancel": true for the first.
bool ConfirmStableNetwork(QWidget* owner, const ModeAnalysis& analysis, const Model& model,
                          const SettingsBlock& settings, const QString& caption,
                          const std::function<void()>& selectCulprits = {});

// StableStiffness on a worker thread, as AnalyseModesWaiting waits.
std::optional<double> StableStiffnessWaiting(const Model& model, const SettingsBlock& settings,
                                             const ModeAnalysis& unstable);

// "Fundamental: 62.17 Hz, B1 +22 cents", or what stands in for it without one.
QString FundamentalText(const ModeAnalysis& analysis, double a4 = 440.0);

} // namespace kymata
