#pragma once
// Tool 1: selects by click (Shift adds) and by rubber band, moves the
// selection (in grid steps when Snap to Grid is on) and copies a selected link
// onto another pair of masses by dragging it from one of its ends.
#include "gui/editor/tools/editor_tool.h"
#include "gui/editor/tools/link_line.h"

namespace kymata {

class SelectTool : public EditorTool {
public:
    void press(EditorWindow& window, const ToolEvent& event) override;
    void move(EditorWindow& window, const ToolEvent& event) override;
    void release(EditorWindow& window, const ToolEvent& event) override;
    void cancel(EditorWindow& window) override;
    void paintOverlay(EditorWindow& window, QPainter& painter) const override;

    // Moves every selected mass and text element by (dx, dy) as one change,
    // within the window's position limits, snapped when the grid is on.
    static void MoveSelection(EditorWindow& window, int dx, int dy);

private:
    enum class Gesture { None, Move, RubberBand, LinkCopy };

    void startLinkCopy(EditorWindow& window, const ToolEvent& event);
    void chooseCopyDirection(EditorWindow& window, QPoint canvas);
    void followMove(EditorWindow& window, QPoint client);
    void finishLinkCopy(EditorWindow& window, QPoint canvas);
    void selectByRectangle(EditorWindow& window, bool shift);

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
