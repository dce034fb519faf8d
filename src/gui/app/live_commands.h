// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Live play and the picture of a sound in the shell: a fresh render of a
// document shows in its Sound window, and Instrument (811) opens the
// Instrument window, which plays the active document. Both are MDI children
// of the frame.
#include <QString>

namespace kymata {

class EditorWindow;
class InstrumentWindow;
class MainWindow;
class SoundWindow;

// doc's Sound window in frame, or null.
SoundWindow* SoundWindowOf(const EditorWindow& doc, MainWindow& frame);

// After a fresh render of doc into path: opens doc's Sound window, or shows the
// new sound in the one it has, with the modes of the render's check as markers.
// The document stays the active window, so that its keys go on working.
SoundWindow* ShowRenderedSound(EditorWindow& doc, MainWindow& frame, const QString& path);

// The frame's Instrument window, or null.
InstrumentWindow* InstrumentWindowOf(MainWindow& frame);

// Shows the Instrument window playing doc, opening it when needed (with the
// sound output unless soundOutput is false). A network that would explode at
// the output's rate is warned about first; null when the user cancels.
InstrumentWindow* OpenInstrumentWindow(EditorWindow& doc, MainWindow& frame,
                                       bool soundOutput = true);

} // namespace kymata
