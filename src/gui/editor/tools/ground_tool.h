// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tool 4: a click places a fixed (ground) mass exactly at the click.
#include "gui/editor/tools/mass_tool.h"

namespace kymata {

class GroundTool : public MassTool {
public:
    GroundTool() : MassTool(true) {}
};

} // namespace kymata
