// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/tools/select_tool.h"

#include "core/editor/document.h"
#include "core/editor/hit_test.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionRubberBand>
#include <QWidget>

#include <cstdlib>

namespace kymata {

// Runs one of three gestures, chosen at the press and kept in gesture_ until release or cancel:
// moving the selection, dragging a link copy or drawing a selection frame. Moves change the
// document as the mouse travels, while the frame and the copy take effect at release. start_ and
// last_ are in viewport pixels; hit tests and the copy's direction use canvas positions.
void SelectTool::press(ToolContext& context, const ToolEvent& event) {
    Document& document = context.document();
    start_ = last_ = event.client;

    // A press on the selection moves it (or copies the selected link)
    // without changing it.
    const ElementHits selected = document.selectedAt(event.canvas.x(), event.canvas.y());
    if (selected.mass || selected.text) {
        gesture_ = Gesture::Move;
        return;
    }
    if (selected.link) {
        startLinkCopy(context, event);
        return;
    }

    // Otherwise pick: the first element hit wins; a mass hides the link
    // handle under it.
    const ElementHits picked = document.pickAt(event.canvas.x(), event.canvas.y(), event.shift);
    context.canvas()->update();

    if (picked.mass || picked.text)
        gesture_ = Gesture::Move;
    else if (picked.link)
        startLinkCopy(context, event);
    else
        gesture_ = Gesture::RubberBand;
}

void SelectTool::startLinkCopy(ToolContext& context, const ToolEvent& event) {
    const Model& model = context.document().model();
    const int link = FindLinkAt(model, event.canvas.x(), event.canvas.y());
    // Without a link at this point no copy starts and the gesture stays as it was.
    if (link < 0) return;
    gesture_ = Gesture::LinkCopy;
    clickedLink_ = link;
    anchorFixed_ = false;
    // Kept in canvas pixels, because chooseCopyDirection compares it with later canvas positions.
    clickPoint_ = event.canvas;
    // The line starts at massA for now; the first move may turn it to massB.
    line_.begin(context, model.links[link].massA);
}

void SelectTool::move(ToolContext& context, const ToolEvent& event) {
    switch (gesture_) {
    case Gesture::Move:
        followMove(context, event.client);
        break;
    case Gesture::RubberBand:
        last_ = event.client;
        context.canvas()->update();
        break;
    case Gesture::LinkCopy:
        // The direction comes before follow, because a new anchor also resets the line's moving
        // end.
        if (!anchorFixed_) chooseCopyDirection(context, event.canvas);
        line_.follow(event.client);
        context.canvas()->update();
        break;
    case Gesture::None:
        break;
    }
}

void SelectTool::followMove(ToolContext& context, QPoint client) {
    // While snapping, last_ stays put until an axis has gone far enough, so short moves add up:
    // with a grid size of 10, two moves of 6 give one shift by 12. Each axis is counted on its
    // own.
    if (context.document().settings().snapToGrid) {
        // Whole grid steps only: a shorter way moves nothing yet.
        if (std::abs(client.x() - last_.x()) >= kGridSize) {
            MoveSelection(context, client.x() - last_.x(), 0);
            last_.setX(client.x());
        }
        if (std::abs(client.y() - last_.y()) >= kGridSize) {
            MoveSelection(context, 0, client.y() - last_.y());
            last_.setY(client.y());
        }
    } else if (client != last_) {
        MoveSelection(context, client.x() - last_.x(), client.y() - last_.y());
        last_ = client;
    }
}

void SelectTool::MoveSelection(ToolContext& context, int dx, int dy) {
    const QSize limits = context.positionLimits();
    context.document().moveSelection(dx, dy, limits.width(), limits.height());
    // Positions are layout only: the sound stays as it was.
    context.documentChanged(false);
}

void SelectTool::chooseCopyDirection(ToolContext& context, QPoint c) {
    // Set before the early return, so the first move settles the direction for the whole drag.
    anchorFixed_ = true;
    const Model& model = context.document().model();
    const Link& link = model.links[clickedLink_];
    const Mass& a = model.masses[link.massA];
    const Mass& b = model.masses[link.massB];
    const QPoint k = clickPoint_;
    // One axis pointing towards massB is enough, and an axis on which both masses are level never
    // counts. With a at (10, 10), b at (50, 10) and the press at (30, 10), a move to (31, 12)
    // turns to b, while one to (29, 12) stays with a.
    const bool towardsB = (b.x > a.x && c.x() > k.x()) || (b.x < a.x && c.x() < k.x()) ||
                          (b.y > a.y && c.y() > k.y()) || (b.y < a.y && c.y() < k.y());
    if (!towardsB) return;
    // Turning towards the other end counts as a change of its own.
    context.takeUndoSnapshot();
    line_.setAnchor(context, link.massB);
    context.documentChanged(true);
}

void SelectTool::release(ToolContext& context, const ToolEvent& event) {
    // The gesture is cleared before its result is applied, so a repaint from then on no longer
    // draws the frame. A move has nothing left to do here, since each step was applied at once.
    const Gesture gesture = gesture_;
    gesture_ = Gesture::None;
    switch (gesture) {
    case Gesture::RubberBand:
        context.canvas()->update();
        selectByRectangle(context, event.shift);
        break;
    case Gesture::LinkCopy:
        finishLinkCopy(context, event.canvas);
        break;
    case Gesture::Move:
    case Gesture::None:
        break;
    }
}

void SelectTool::cancel(ToolContext& context) {
    gesture_ = Gesture::None;
    // Does no harm when no copy was running, as it only clears the line's active flag.
    line_.end();
    context.canvas()->update();
}

void SelectTool::finishLinkCopy(ToolContext& context, QPoint canvas) {
    line_.end();
    context.canvas()->update();
    // The anchor outlives the end of the line, so the target is still tested against the mass
    // chosen during the drag.
    const int target = line_.dropTarget(context, canvas);
    if (target < 0) return;
    context.document().copyLink(clickedLink_, line_.anchor(), target);
    context.documentChanged(true);
}

void SelectTool::selectByRectangle(ToolContext& context, bool shift) {
    const QPoint origin = context.scrollOrigin();
    // The scroll origin turns viewport pixels into canvas ones: with an origin of (100, 0), a
    // start at (20, 30) becomes (120, 30). The corners are passed in drag order, so b may lie left
    // of or above a.
    const QPoint a = start_ + origin;
    const QPoint b = last_ + origin;
    context.document().selectInRectangle(Rect{a.x(), a.y(), b.x(), b.y()}, shift);
    context.canvas()->update();
}

void SelectTool::paintOverlay(const ToolContext& context, QPainter& painter) const {
    if (gesture_ == Gesture::RubberBand) {
        QWidget* canvas = context.canvas();
        QStyleOptionRubberBand option;
        option.initFrom(canvas);
        option.shape = QRubberBand::Rectangle;
        option.opaque = false;
        // A drag to the left or upwards would give a negative size; normalized swaps the edges for
        // the style.
        option.rect = QRect(start_, last_).normalized();
        canvas->style()->drawControl(QStyle::CE_RubberBand, &option, &painter, canvas);
    }
    // Called in every state, as an inactive line paints nothing.
    line_.paint(painter);
}

} // namespace kymata
