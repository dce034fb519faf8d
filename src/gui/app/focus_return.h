// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Gives the keyboard back to the active document whenever a modal dialog or
// message box closes. Without it (and with some window managers) the frame is
// left without an active window and Return, Ctrl+R or Ctrl+O do nothing until
// the canvas is clicked.
#include <QObject>
#include <QPointer>

class QMainWindow;
class QMdiArea;

namespace kymata {

class FocusReturn : public QObject {
    Q_OBJECT
public:
    // Watches the whole application for the frame; lives as its child.
    FocusReturn(QMainWindow& frame, QMdiArea& area);
    ~FocusReturn() override;

    // Activates the frame and focuses its active MDI child (or the frame).
    void restore();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& frame_;
    QPointer<QMdiArea> area_;
    bool pending_ = false;
};

} // namespace kymata
