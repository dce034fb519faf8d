// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The network's modes for the interface: computed off its thread, the warning
// before a render or a live play of a network that would explode, and the
// line that names the fundamental.
#include "core/analysis/modes.h"

#include <QString>

class QWidget;

namespace kymata {

// AnalyseModes on a worker thread; the interface keeps painting meanwhile (it
// takes no input: the caller is in the middle of a command).
ModeAnalysis AnalyseModesWaiting(const Model& model, const SettingsBlock& settings, double fs);

// The warning's text for an unstable analysis: the stiffest link and mass and
// the lowest sample rate at which the network stays stable.
QString UnstableText(const ModeAnalysis& analysis, const Model& model);

// Nothing to ask when the analysis is stable (true). Otherwise shows the
// warning (caption as given, exclamation icon) with "Render anyway" and
// "Cancel": true for the first.
bool ConfirmStableNetwork(QWidget* owner, const ModeAnalysis& analysis, const Model& model,
                          const QString& caption);

// "Fundamental: 62.17 Hz, B1 +22 cents", or what stands in for it without one.
QString FundamentalText(const ModeAnalysis& analysis, double a4 = 440.0);

} // namespace kymata
