// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One tool of the editor: it gets the left button's press, the moves while the
// button is held and the release, and may draw over the model while its
// gesture runs. A tool object belongs to one editor window and keeps the
// state of that window's gesture; it changes the document only through the
// document's operations.
#include "gui/editor/tools/tool_context.h"
#include "gui/editor/tools/tool_support.h"

class QPainter;

namespace kymata {

class EditorTool {
public:
    virtual ~EditorTool() = default;
    virtual void press(ToolContext& context, const ToolEvent& event) = 0;
    virtual void move(ToolContext&, const ToolEvent&) {}
    virtual void release(ToolContext&, const ToolEvent&) {}
    // The document changed under the gesture (a command from a key while the
    // button is held): forget it, so that nothing acts on stale indices.
    virtual void cancel(ToolContext&) {}
    // Drawn in viewport pixels over the model while the gesture runs.
    virtual void paintOverlay(const ToolContext&, QPainter&) const {}
};

} // namespace kymata
