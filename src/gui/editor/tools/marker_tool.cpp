// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/tools/marker_tool.h"

#include "core/editor/document.h"
#include "core/editor/hit_test.h"

namespace kymata {

// Writes the index of a clicked mass into one marker field of the settings. FieldOf picks that
// field as a member pointer, so one class serves all the markers, and any tool number without a
// case of its own gets faderRight. A click beside the masses changes nothing and reports no
// change.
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

void MarkerTool::press(ToolContext& context, const ToolEvent& event) {
    Document& document = context.document();
    const int mass = FindMassAt(document.model(), event.canvas.x(), event.canvas.y());
    if (mass < 0) return;
    document.setMarker(field_, mass);
    context.documentChanged(true);
}

} // namespace kymata
