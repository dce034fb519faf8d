// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tool 5: a click places a text element with the default text, then the
// palette goes back to the selection tool.
#include "gui/editor/tools/editor_tool.h"

namespace kymata {

class TextTool : public EditorTool {
public:
    void press(ToolContext& context, const ToolEvent& event) override;
};

} // namespace kymata
