#include "gui/editor/tools/link_tool.h"

#include "gui/editor/pmdiwin.h"

#include <QAbstractScrollArea>

namespace kymata {

void LinkTool::press(PMDIWin& window, const ToolEvent& event) {
    const int mass = FindMassAt(window.model(), event.canvas);
    if (mass >= 0) line_.begin(window, mass);
}

void LinkTool::move(PMDIWin& window, const ToolEvent& event) {
    if (!line_.active()) return;
    line_.follow(event.client);
    window.viewport()->update();
}

void LinkTool::release(PMDIWin& window, const ToolEvent& event) {
    if (!line_.active()) return;
    line_.end();
    window.viewport()->update();
    const int target = line_.dropTarget(window, event.canvas);
    if (target < 0) return;
    window.takeUndoSnapshot();
    Model& model = window.model();
    const bool added =
        model.links.insert(NewLink(line_.anchor(), target, window.settings().defaultCurve));
    window.document().DeselectAll();
    if (added) model.links[model.links.count() - 1].selected = 1;
    window.documentChanged(true);
}

void LinkTool::cancel(PMDIWin& window) {
    line_.end();
    window.viewport()->update();
}

void LinkTool::paintOverlay(PMDIWin&, QPainter& painter) const {
    line_.paint(painter);
}

} // namespace kymata
