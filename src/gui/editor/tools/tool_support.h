// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the editing tools share: the tool numbers, one mouse event as the
// tools see it, where a mass shows in the viewport, and the beep. Positions
// named "canvas" have the scroll origin added, "client" ones are viewport
// pixels.
#include <QPoint>

#include <functional>

namespace kymata {

class ToolContext;

// The palette's tools in button order.
enum ToolNumber : int {
    kToolSelect = 1,
    kToolMass = 2,
    kToolLink = 3,
    kToolGround = 4,
    kToolText = 5,
    kToolOutputLeft = 6,
    kToolOutputRight = 7,
    kToolInputLeft = 8,
    kToolInputRight = 9,
    kToolFaderLeft = 10,
    kToolFaderRight = 11,
};

// One mouse event as the tools see it.
struct ToolEvent {
    QPoint client;
    QPoint canvas;
    bool shift = false;
};

// Where mass index shows in the viewport.
QPoint ClientPositionOf(const ToolContext& context, int mass);

// The refusal sound of a link that may not be made. Tests may replace it;
// an empty function restores the system beep. Returns the previous one.
using BeepFunction = std::function<void()>;
BeepFunction SetBeepFunction(BeepFunction beep);
void Beep();

} // namespace kymata
