// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/tools/tool_support.h"

#include "core/editor/document.h"
#include "gui/editor/tools/tool_context.h"

#include <QApplication>

#include <utility>

namespace kymata {

namespace {

// Keeps the replaceable beep in a function-local static, which SetBeepFunction swaps and Beep
// calls, using the system beep while it is empty; also converts a mass's model position to
// viewport pixels by subtracting the scroll origin.
BeepFunction& BeepHook() {
    static BeepFunction beep;
    return beep;
}

} // namespace

QPoint ClientPositionOf(const ToolContext& context, int mass) {
    const Mass& m = context.document().model().masses[mass];
    return QPoint(m.x, m.y) - context.scrollOrigin();
}

BeepFunction SetBeepFunction(BeepFunction beep) {
    return std::exchange(BeepHook(), std::move(beep));
}

void Beep() {
    if (BeepHook())
        BeepHook()();
    else
        QApplication::beep();
}

} // namespace kymata
