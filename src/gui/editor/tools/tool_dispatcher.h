// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The canvas input of an editor window: hands the left button's gestures to
// the tool selected in the palette, opens the element dialogs on a double
// click, scrolls by keys and keeps the Shift flag. With "Render on every
// Click" set, the model goes to the DSP after every release, double click and
// key release. One object per window; it owns one object of each tool.
#include "gui/editor/tools/ground_tool.h"
#include "gui/editor/tools/link_tool.h"
#include "gui/editor/tools/marker_tool.h"
#include "gui/editor/tools/mass_tool.h"
#include "gui/editor/tools/select_tool.h"
#include "gui/editor/tools/text_tool.h"

#include <QPoint>

#include <array>

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace kymata {

class ToolDispatcher {
public:
    ToolDispatcher();

    // The window's mouse and key events; positions are canvas pixels (the
    // scroll origin added). Each returns true when it used the event.
    bool mousePress(ToolContext& context, QMouseEvent* event, QPoint canvas);
    bool mouseMove(ToolContext& context, QMouseEvent* event, QPoint canvas);
    bool mouseRelease(ToolContext& context, QMouseEvent* event, QPoint canvas);
    bool mouseDoubleClick(ToolContext& context, QMouseEvent* event, QPoint canvas);
    bool keyPress(ToolContext& context, QKeyEvent* event);
    bool keyRelease(ToolContext& context, QKeyEvent* event);
    // Drawn over the model (rubber band, a link being dragged); painter is in
    // viewport pixels.
    void paintOverlay(const ToolContext& context, QPainter& painter) const;

    // Ends a running gesture without its effect; called before a command
    // changes the document's elements.
    void cancelGesture(ToolContext& context);

    // Opens the dialog of the element under canvas and copies the fields it
    // reports changed to the other selected elements of that kind.
    static void EditElementAt(ToolContext& context, QPoint canvas);

private:
    EditorTool* tool(int number);
    ToolEvent toolEvent(QMouseEvent* event, QPoint canvas) const;

    SelectTool select_;
    MassTool mass_;
    LinkTool link_;
    GroundTool ground_;
    TextTool text_;
    std::array<MarkerTool, 6> markers_;
    EditorTool* gestureTool_ = nullptr;
    bool shift_ = false;
};

} // namespace kymata
