// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/tools/link_tool.h"

#include "core/editor/document.h"
#include "core/editor/hit_test.h"

#include <QWidget>

namespace kymata {

// Turns a drag between two masses into a new link. A press that misses every mass leaves the line
// inactive, and move and release then do nothing. Release ends the line and asks for a repaint
// before it checks the target, so the line also vanishes when the drop is refused; the anchor is
// still readable for addLink.
void LinkTool::press(ToolContext& context, const ToolEvent& event) {
    const int mass = FindMassAt(context.document().model(), event.canvas.x(), event.canvas.y());
    if (mass >= 0) line_.begin(context, mass);
}

void LinkTool::move(ToolContext& context, const ToolEvent& event) {
    if (!line_.active()) return;
    line_.follow(event.client);
    context.canvas()->update();
}

void LinkTool::release(ToolContext& context, const ToolEvent& event) {
    if (!line_.active()) return;
    line_.end();
    context.canvas()->update();
    const int target = line_.dropTarget(context, event.canvas);
    if (target < 0) return;
    context.document().addLink(line_.anchor(), target);
    context.documentChanged(true);
}

void LinkTool::cancel(ToolContext& context) {
    line_.end();
    context.canvas()->update();
}

void LinkTool::paintOverlay(const ToolContext&, QPainter& painter) const {
    line_.paint(painter);
}

} // namespace kymata
