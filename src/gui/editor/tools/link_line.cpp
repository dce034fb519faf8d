#include "gui/editor/tools/link_line.h"

#include "gui/editor/editor_window.h"
#include "gui/editor/tools/tool_support.h"

#include <QPainter>

namespace kymata {

void LinkLine::begin(const EditorWindow& window, int anchor) {
    active_ = true;
    setAnchor(window, anchor);
}

void LinkLine::setAnchor(const EditorWindow& window, int anchor) {
    anchor_ = anchor;
    start_ = last_ = ClientPositionOf(window, anchor);
}

int LinkLine::dropTarget(const EditorWindow& window, QPoint canvas) const {
    const int target = FindMassAt(window.model(), canvas);
    if (target < 0) return -1;
    if (target == anchor_ || LinkJoins(window.model(), anchor_, target)) {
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
