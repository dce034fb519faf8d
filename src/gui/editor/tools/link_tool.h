// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tool 3: drag from one mass to another to join them with a new link that
// carries the document's default curve. Joining a mass with itself or two
// masses that are joined already beeps and changes nothing.
#include "gui/editor/tools/editor_tool.h"
#include "gui/editor/tools/link_line.h"

namespace kymata {

class LinkTool : public EditorTool {
public:
    void press(ToolContext& context, const ToolEvent& event) override;
    void move(ToolContext& context, const ToolEvent& event) override;
    void release(ToolContext& context, const ToolEvent& event) override;
    void cancel(ToolContext& context) override;
    void paintOverlay(const ToolContext& context, QPainter& painter) const override;

private:
    LinkLine line_;
};

} // namespace kymata
