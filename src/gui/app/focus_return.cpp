// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

namespace kymata {

FocusReturn::FocusReturn(QMainWindow& frame, QMdiArea& area)
    : QObject(&frame), frame_(frame), area_(&area) {
    qApp->installEventFilter(this);
}

FocusReturn::~FocusReturn() {
    qApp->removeEventFilter(this);
}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal() && !pending_) {
            // Once the dialog's own clean-up is done (exec returns first).
            pending_ = true;
            QTimer::singleShot(0, this, &FocusReturn::restore);
        }
    }
    return false;
}

void FocusReturn::restore() {
    pending_ = false;
    // A dialog opened from a dialog hands back to that one, not to us.
    if (QApplication::activeModalWidget() || !frame_.isVisible()) return;
    QWidget* active = QApplication::activeWindow();
    if (active && active != &frame_) return; // the user went to another window of ours
    frame_.activateWindow();
    QApplication::setActiveWindow(&frame_);
    QMdiSubWindow* window = area_ ? area_->currentSubWindow() : nullptr;
    if (window && window->widget())
        window->widget()->setFocus(Qt::OtherFocusReason);
    else
        frame_.setFocus(Qt::OtherFocusReason);
}

} // namespace kymata
