// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check before a fresh render of a document: its network's modes at the
// render's sample rate, and the warning when the network would explode.
#include "core/analysis/modes.h"

namespace kymata {

class EditorWindow;

// Analyses doc's network at the render's sample rate (off the interface
// thread) and, when it would explode, warns. False when the user cancels; the
// stiffest link and mass are then selected.
bool CheckBeforeRender(EditorWindow& doc);

// Selects the stiffest link and mass an analysis names, and nothing else.
void SelectCulprits(EditorWindow& doc, const ModeAnalysis& analysis);

// The analysis of doc's last checked render (the Sound window's mode
// markers), or null before the first.
const ModeAnalysis* LastRenderAnalysis(const EditorWindow& doc);

} // namespace kymata
