#pragma once
// One tool of the editor: it gets the left button's press, the moves while the
// button is held and the release, and may draw over the model while its
// gesture runs. A tool object belongs to one editor window and keeps the
// state of that window's gesture.
#include "gui/editor/tools/tool_support.h"

class QPainter;

namespace kymata {

class EditorWindow;

class EditorTool {
public:
    virtual ~EditorTool() = default;
    virtual void press(EditorWindow& window, const ToolEvent& event) = 0;
    virtual void move(EditorWindow&, const ToolEvent&) {}
    virtual void release(EditorWindow&, const ToolEvent&) {}
    // The document changed under the gesture (a command from a key while the
    // button is held): forget it, so that nothing acts on stale indices.
    virtual void cancel(EditorWindow&) {}
    // Drawn in viewport pixels over the model while the gesture runs.
    virtual void paintOverlay(EditorWindow&, QPainter&) const {}
};

} // namespace kymata
