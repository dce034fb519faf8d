// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tools 6 to 11: a click on a mass makes it the output, input or fader mass
// of one side. The tool stays selected.
#include "core/model/settings_block.h"
#include "gui/editor/tools/editor_tool.h"

#include <cstdint>

namespace kymata {

class MarkerTool : public EditorTool {
public:
    // field is the settings block's marker index this tool sets.
    explicit MarkerTool(std::int32_t SettingsBlock::*field) : field_(field) {}
    void press(ToolContext& context, const ToolEvent& event) override;

    // The marker field of tools 6 to 11 (output, input, fader; left, right).
    static std::int32_t SettingsBlock::*FieldOf(int tool);

private:
    std::int32_t SettingsBlock::*field_;
};

} // namespace kymata
