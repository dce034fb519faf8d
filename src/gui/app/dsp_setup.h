// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plugs the DSP board into the program's main window.
namespace kymata {

class MainWindow;

// DSP Reset (801) becomes the frame's reset, what the documents send goes to
// the board, the faders send their values and AD/DA (803) gets its dialog.
// A failure to open real ports is reported once the window is up.
void InstallDspCommands(MainWindow& frame);

} // namespace kymata
