// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an editor window shows while its model renders: the busy cursors, the
// percentage in its title, one round of pending events at every progress
// point, and the right mouse button as the way to stop the run.
#include "core/engine/render_progress.h"
#include "gui/editor/busy_cursor.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kymata {

class RenderWatch : public QObject, public RenderProgress {
    Q_OBJECT
public:
    // window shows the title and owns the error box; it may go away during the
    // run (the watch then shows nothing more). From construction to
    // destruction a right-button press anywhere in the program is noted and
    // swallowed.
    explicit RenderWatch(QWidget* window);
    // Finishes the watch.
    ~RenderWatch() override;
    RenderWatch(const RenderWatch&) = delete;
    RenderWatch& operator=(const RenderWatch&) = delete;

    bool onProgress(int n, int total, const std::string& titleText) override;
    void setCursor(RenderCursor cursor) override;
    // A box with the message, caption "Render" and the stop icon.
    void showError(const std::string& message) override;

    // Stops noting the right button and takes the busy cursor away (before
    // the error box of the run, which must take clicks as usual).
    void Finish();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    bool rightPressed_ = false;
    BusyCursor cursor_;
    bool watching_ = false;
};

} // namespace kymata
