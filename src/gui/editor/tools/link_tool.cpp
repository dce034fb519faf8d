#include "gui/editor/tools/link_tool.h"

#include "gui/editor/editor_window.h"

#include <QAbstractScrollArea>

namespace kymata {

void LinkTool::press(EditorWindow& window, const ToolEvent& event) {
    const int mass = FindMassAt(window.model(), event.canvas);
    if (mass >= 0) line_.begin(window, mass);
}

void LinkTool::move(EditorWindow& window, const ToolEvent& event) {
    if (!line_.active()) return;
    line_.follow(event.client);
    window.viewport()->update();
}

void LinkTool::release(EditorWindow& window, const ToolEvent& event) {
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

void LinkTool::cancel(EditorWindow& window) {
    line_.end();
    window.viewport()->update();
}

void LinkTool::paintOverlay(EditorWindow&, QPainter& painter) const {
    line_.paint(painter);
}

} // namespace kymata
