// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the frame asks of the widget inside each of its MDI subwindows (editor
// windows and 3D views). The frame wraps the widget in a QMdiSubWindow; the
// widget's window title becomes the subwindow's caption.
class QWidget;

namespace kymata {

class ChildWindow {
public:
    virtual ~ChildWindow() = default;

    // A menu, key or palette command, offered to the active child first. True
    // when the child took it; false hands it on to the frame.
    virtual bool handleCommand(int number) = 0;

    // The close query: may this window go now? May ask the user.
    virtual bool canClose() = 0;

    // The child became the active one: set the frame's menu groups and panels.
    virtual void childActivated() = 0;

    // Called once the frame has decided the window goes without asking again
    // (after Close all or Exit asked every child).
    virtual void approveClose() = 0;

    // "UpDateAcc": fader 1 or 2 of the fader panel moved to value (-1..1),
    // while this child is the active one.
    virtual void faderMoved(int /*fader*/, double /*value*/) {}
};

} // namespace kymata
