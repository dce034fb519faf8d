// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/render_watch.h"

#include "core/engine/simulation.h"
#include "gui/app/message_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

namespace kymata {

namespace {

// Enough for a paint or a click to get through; the render goes on after it.
constexpr int kEventTimeMs = 10;

} // namespace

RenderWatch::RenderWatch(QWidget* window) : window_(window) {
    // A filter on the application object sees the events before the widgets they are meant for.
    // Without an application watching_ stays false, and Finish has no filter to remove.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        watching_ = true;
    }
}

RenderWatch::~RenderWatch() {
    Finish();
}

void RenderWatch::Finish() {
    // The flag lets Finish run twice, once by hand and again from the destructor, and remove the
    // filter only the first time.
    if (watching_) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
        watching_ = false;
    }
    setCursor(RenderCursor::kArrow);
}

bool RenderWatch::onProgress(int, int, const std::string& titleText) {
    if (window_) window_->setWindowTitle(QString::fromUtf8(titleText.c_str()));
    // A waiting right click reaches eventFilter during this call, so the flag returned below
    // already includes it.
    QCoreApplication::processEvents(QEventLoop::AllEvents, kEventTimeMs);
    return rightPressed_;
}

void RenderWatch::setCursor(RenderCursor cursor) {
    cursor_.Show(cursor);
}

void RenderWatch::showError(const std::string& message) {
    ShowMessageBox(window_, QString::fromUtf8(message.c_str()), QString::fromLatin1(kRenderCaption),
                   QMessageBox::Critical);
}

bool RenderWatch::eventFilter(QObject* watched, QEvent* event) {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // Qt reports the second of two quick presses as a double click, so both types count. The type
    // is tested first because the cast is valid for mouse events only.
    if (watching_ && press && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The press stops the run and does nothing else.
        rightPressed_ = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kymata
