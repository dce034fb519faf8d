// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tool 1: selects by click (Shift adds) and by rubber band, moves the
// selection (in grid steps when Snap to Grid is on) and copies a selected link
// onto another pair of masses by dragging it from one of its ends.
#include "gui/editor/tools/editor_tool.h"
#include "gui/editor/tools/link_line.h"

namespace kymata {

class SelectTool : public EditorTool {
public:
    void press(ToolContext& context, const ToolEvent& event) override;
    void move(ToolContext& context, const ToolEvent& event) override;
    void release(ToolContext& context, const ToolEvent& event) override;
    void cancel(ToolContext& context) override;
    void paintOverlay(const ToolContext& context, QPainter& painter) const override;

private:
    enum class Gesture { None, Move, RubberBand, LinkCopy };

    void startLinkCopy(ToolContext& context, const ToolEvent& event);
    void chooseCopyDirection(ToolContext& context, QPoint canvas);
    void followMove(ToolContext& context, QPoint client);
    // Moves the selection by (dx, dy) as one change, within the window's
    // position limits, snapped when the grid is on.
    static void MoveSelection(ToolContext& context, int dx, int dy);
    void finishLinkCopy(ToolContext& context, QPoint canvas);
    void selectByRectangle(ToolContext& context, bool shift);

    Gesture gesture_ = Gesture::None;
    QPoint start_; // client points of the gesture
    QPoint last_;
    // Link copy: the link dragged, where it was clicked, and whether the
    // direction is still to be decided by the first move.
    int clickedLink_ = -1;
    QPoint clickPoint_;
    bool anchorFixed_ = true;
    LinkLine line_;
};

} // namespace kymata
