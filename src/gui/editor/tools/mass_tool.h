// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tool 2: a click places a free mass exactly at the click (new masses are not
// snapped; they snap when moved).
#include "gui/editor/tools/editor_tool.h"

namespace kymata {

class MassTool : public EditorTool {
public:
    explicit MassTool(bool fixed = false) : fixed_(fixed) {}
    void press(ToolContext& context, const ToolEvent& event) override;

private:
    bool fixed_;
};

} // namespace kymata
