#include "gui/editor/tools/mass_tool.h"

#include "gui/editor/editor_window.h"

namespace kymata {

void MassTool::press(EditorWindow& window, const ToolEvent& event) {
    window.takeUndoSnapshot();
    Model& model = window.model();
    // A full collection refuses the mass; the selection is still cleared.
    const bool added = model.masses.insert(NewMass(event.canvas.x(), event.canvas.y(), fixed_));
    window.document().DeselectAll();
    if (added) model.masses[model.masses.count() - 1].selected = 1;
    window.documentChanged(true);
}

} // namespace kymata
