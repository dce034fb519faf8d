// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fader panel ("Accelerators"): two faders that set, live, the start
// displacement of the two fader masses of the active document and, with a
// board present, send the value to the DSP program.
#include "gui/editor/floating_panel.h"

namespace kymata {

class Fader;

class FaderPanel : public FloatingPanel {
    Q_OBJECT
public:
    static constexpr QPoint kHome{70, 90};
    static constexpr int kWidth = 84;
    static constexpr int kClientHeight = 171;
    static constexpr int kFader1Parameter = 29; // CmdFader1
    static constexpr int kFader2Parameter = 30; // CmdFader2

    // parent is the MDI area.
    explicit FaderPanel(QWidget* parent);

    // Fader 1 or 2.
    Fader* fader(int number) const;
    // The current value of fader 1 or 2 (0 for another number).
    double faderValue(int number) const;

signals:
    // "UpDateAcc": fader number (1 or 2) moved to value. The main window
    // hands it to the active child (ChildWindow::faderMoved).
    void faderMoved(int number, double value);

private:
    Fader* faders_[2];
};

} // namespace kymata
