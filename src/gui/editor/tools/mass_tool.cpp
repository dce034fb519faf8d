// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/tools/mass_tool.h"

#include "core/editor/document.h"

namespace kymata {

void MassTool::press(ToolContext& context, const ToolEvent& event) {
    // A full collection refuses the mass; the selection is still cleared.
    context.document().addMass(event.canvas.x(), event.canvas.y(), fixed_);
    context.documentChanged(true);
}

} // namespace kymata
