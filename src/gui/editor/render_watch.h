#pragma once
// What an editor window shows while its model renders: the busy cursors, the
// percentage in its title, one round of pending events at every progress
// point, and the right mouse button as the way to stop the run.
#include "engine/render_progress.h"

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
    // Takes the busy cursor away again.
    ~RenderWatch() override;
    RenderWatch(const RenderWatch&) = delete;
    RenderWatch& operator=(const RenderWatch&) = delete;

    bool OnProgress(int n, int total, const std::string& titleText) override;
    void SetCursor(RenderCursor cursor) override;
    // A box with the message, caption "Render" and the stop icon.
    void ShowError(const std::string& message) override;

    bool rightPressed() const { return rightPressed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    bool rightPressed_ = false;
    bool cursorSet_ = false;
};

} // namespace kymata
