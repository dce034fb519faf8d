// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line that follows the mouse from a mass while a new link or a link copy
// is dragged, and the rule for the mass it is dropped on.
#include <QPoint>

class QPainter;

namespace kymata {

class ToolContext;

class LinkLine {
public:
    // Starts at mass anchor's place in the viewport.
    void begin(const ToolContext& context, int anchor);
    // Moves the start to another mass (a link copy turning towards its other end).
    void setAnchor(const ToolContext& context, int anchor);
    void follow(QPoint client) { last_ = client; }
    void end() { active_ = false; }

    bool active() const { return active_; }
    int anchor() const { return anchor_; }
    QPoint start() const { return start_; }
    QPoint last() const { return last_; }

    // The mass under canvas that a new link from the anchor may end on: -1
    // when there is none (nothing happens) and also, after a beep, when it is
    // the anchor itself or already joined to it.
    int dropTarget(const ToolContext& context, QPoint canvas) const;

    void paint(QPainter& painter) const;

private:
    bool active_ = false;
    int anchor_ = 0;
    QPoint start_;
    QPoint last_;
};

} // namespace kymata
