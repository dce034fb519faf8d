// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/tools/text_tool.h"

#include "core/editor/document.h"

namespace kymata {

void TextTool::press(ToolContext& context, const ToolEvent& event) {
    context.document().addText(event.canvas.x(), event.canvas.y());
    // A text does not sound.
    context.documentChanged(false);
    context.selectTool(kToolSelect);
}

} // namespace kymata
