#pragma once
// The fader panel ("Accelerators"): two faders that set, live, the start
// displacement of the two fader masses of the active document and, with a
// board present, send the value to the DSP program.
#include "gui/editor/floating_panel.h"

namespace kymata {

class Fader;
class EditorWindow;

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

    // What a document does with a fader's value: nothing without masses;
    // otherwise it is marked modified and needing a render, and the fader mass
    // (faderLeft for 1, faderRight for 2) takes z0 = 1000 * value millimetres
    // unless it is fixed or an input mass. No undo snapshot; repaints.
    static void ApplyToDocument(EditorWindow& document, int number, double value);
    // Hands a fader's value to the active MDI child: an editor window takes it
    // as above, a 3D view reads the fader's value itself. Nothing happens
    // without an active child.
    static void SendToChild(QWidget* child, int number, double value);

signals:
    // "UpDateAcc": fader number (1 or 2) moved to value.
    void faderMoved(int number, double value);

private:
    Fader* faders_[2];
};

} // namespace kymata
