// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress hooks of a 3D view's fast-forward: busy cursors, and the right
// mouse button as the way to stop it. While it runs the rest of the user
// interface stays blocked: input events are swallowed, a right-button press is
// remembered (and consumed, so it does not start a zoom).
#include "core/engine/render_progress.h"
#include "gui/editor/busy_cursor.h"

#include <QObject>

namespace kymata {

class ViewProgress : public QObject, public RenderProgress {
    Q_OBJECT
public:
    ViewProgress() = default;
    ~ViewProgress() override;

    // From BeginWatch to EndWatch input events are swallowed and a right-button
    // press is remembered.
    void BeginWatch();
    void EndWatch();

    bool onProgress(int n, int total, const std::string& titleText) override;
    // Lets pending events through the filter and tells whether the right button
    // went down since the watch began (always false outside a watch).
    bool stopRequested() override;
    void setCursor(RenderCursor cursor) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool watching_ = false;
    bool rightPressed_ = false;
    BusyCursor cursor_;
};

} // namespace kymata
