#include "gui/editor/tools/text_tool.h"

#include "gui/editor/editor_window.h"

namespace kymata {

void TextTool::press(EditorWindow& window, const ToolEvent& event) {
    window.takeUndoSnapshot();
    Model& model = window.model();
    const bool added = model.texts.insert(NewTextElement(event.canvas.x(), event.canvas.y()));
    window.document().DeselectAll();
    if (added) model.texts[model.texts.count() - 1].selected = 1;
    // A text does not sound.
    window.documentChanged(false);
    SelectPaletteTool(window, kToolSelect);
}

} // namespace kymata
