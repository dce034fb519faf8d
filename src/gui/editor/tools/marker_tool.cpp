#include "gui/editor/tools/marker_tool.h"

#include "gui/editor/editor_window.h"

namespace kymata {

std::int32_t SettingsBlock::*MarkerTool::FieldOf(int tool) {
    switch (tool) {
    case kToolOutputLeft:
        return &SettingsBlock::outputLeft;
    case kToolOutputRight:
        return &SettingsBlock::outputRight;
    case kToolInputLeft:
        return &SettingsBlock::inputLeft;
    case kToolInputRight:
        return &SettingsBlock::inputRight;
    case kToolFaderLeft:
        return &SettingsBlock::faderLeft;
    default:
        return &SettingsBlock::faderRight;
    }
}

void MarkerTool::press(EditorWindow& window, const ToolEvent& event) {
    const int mass = FindMassAt(window.model(), event.canvas);
    if (mass < 0) return;
    window.takeUndoSnapshot();
    window.settings().*field_ = mass;
    window.document().DeselectAll();
    window.documentChanged(true);
}

} // namespace kymata
