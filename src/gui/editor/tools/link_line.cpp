// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/tools/link_line.h"

#include "core/editor/document.h"
#include "core/editor/hit_test.h"
#include "gui/editor/tools/tool_context.h"
#include "gui/editor/tools/tool_support.h"

#include <QPainter>

namespace kymata {

// Keeps a dashed line between a mass and the mouse and decides whether the mass it is dropped on
// may be joined. Setting an anchor puts both ends on that mass, so the line has no length until
// the next follow. Ending the line only hides it: the anchor stays, and dropTarget can still be
// asked afterwards.
void LinkLine::begin(const ToolContext& context, int anchor) {
    active_ = true;
    setAnchor(context, anchor);
}

void LinkLine::setAnchor(const ToolContext& context, int anchor) {
    anchor_ = anchor;
    start_ = last_ = ClientPositionOf(context, anchor);
}

int LinkLine::dropTarget(const ToolContext& context, QPoint canvas) const {
    const Model& model = context.document().model();
    const int target = FindMassAt(model, canvas.x(), canvas.y());
    if (target < 0) return -1;
    if (target == anchor_ || LinkJoins(model, anchor_, target)) {
        Beep();
        return -1;
    }
    return target;
}

void LinkLine::paint(QPainter& painter) const {
    if (!active_) return;
    painter.save();
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawLine(start_, last_);
    painter.restore();
}

} // namespace kymata
