// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/view3d/view_progress.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kymata {

// Turns an application-wide event filter into a stop signal for a long run. The run polls the
// progress hooks, each poll during a watch pumps the event queue, and the filter notes a
// right-button press for that poll to report. The filter is installed only between BeginWatch and
// EndWatch, and destroying the object ends a watch still open.
ViewProgress::~ViewProgress() {
    EndWatch();
}

void ViewProgress::BeginWatch() {
    // A nested call must not clear a press already noted or install the filter twice.
    if (watching_) return;
    rightPressed_ = false;
    watching_ = true;
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

void ViewProgress::EndWatch() {
    if (!watching_) return;
    watching_ = false;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    setCursor(RenderCursor::kArrow);
}

bool ViewProgress::onProgress(int, int, const std::string&) {
    return stopRequested();
}

bool ViewProgress::stopRequested() {
    if (!watching_) return false;
    // Only what the filter lets through runs here: paints, timers of other
    // windows, and the press that stops us.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return rightPressed_;
}

void ViewProgress::setCursor(RenderCursor cursor) {
    cursor_.Show(cursor);
}

bool ViewProgress::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click, so a stop must be accepted from
    // either type.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) rightPressed_ = true;
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true; // blocked until the fast-forward ends
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace kymata
