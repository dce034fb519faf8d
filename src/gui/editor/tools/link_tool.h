#pragma once
// Tool 3: drag from one mass to another to join them with a new link that
// carries the document's default curve. Joining a mass with itself or two
// masses that are joined already beeps and changes nothing.
#include "gui/editor/tools/editor_tool.h"
#include "gui/editor/tools/link_line.h"

namespace kymata {

class LinkTool : public EditorTool {
public:
    void press(PMDIWin& window, const ToolEvent& event) override;
    void move(PMDIWin& window, const ToolEvent& event) override;
    void release(PMDIWin& window, const ToolEvent& event) override;
    void cancel(PMDIWin& window) override;
    void paintOverlay(PMDIWin& window, QPainter& painter) const override;

private:
    LinkLine line_;
};

} // namespace kymata
