#pragma once
// Tool 3: drag from one mass to another to join them with a new link that
// carries the document's default curve. Joining a mass with itself or two
// masses that are joined already beeps and changes nothing.
#include "gui/editor/tools/editor_tool.h"
#include "gui/editor/tools/link_line.h"

namespace kymata {

class LinkTool : public EditorTool {
public:
    void press(EditorWindow& window, const ToolEvent& event) override;
    void move(EditorWindow& window, const ToolEvent& event) override;
    void release(EditorWindow& window, const ToolEvent& event) override;
    void cancel(EditorWindow& window) override;
    void paintOverlay(EditorWindow& window, QPainter& painter) const override;

private:
    LinkLine line_;
};

} // namespace kymata
