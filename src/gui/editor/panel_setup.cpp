#include "gui/editor/panel_setup.h"

#include "gui/app/pframewin.h"
#include "gui/editor/acc_win.h"
#include "gui/editor/pmdiwin.h"
#include "gui/editor/tool_palette.h"

#include <QMdiArea>

namespace kymata {

namespace {

ToolPalette* PaletteOf(PMDIWin& window) {
    return qobject_cast<ToolPalette*>(window.frame().toolPalette());
}

// The editor windows' hooks are shared by all frames; each finds its own
// palette through its frame. Hooks someone else installed keep running.
void InstallEditorHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    PMDIWin::Hooks& hooks = PMDIWin::hooks();
    hooks.activated = [previous = hooks.activated](PMDIWin& window) {
        if (previous) previous(window);
        if (ToolPalette* palette = PaletteOf(window)) palette->setMode(ToolPalette::kEditorMode);
    };
    hooks.needsRenderChanged = [previous = hooks.needsRenderChanged](PMDIWin& window,
                                                                     bool needsRender) {
        if (previous) previous(window, needsRender);
        if (ToolPalette* palette = PaletteOf(window)) palette->showRenderState(needsRender);
    };
}

} // namespace

void CreateFloatingPanels(PFrameWin& frame) {
    InstallEditorHooks();
    auto* palette = new ToolPalette(frame.mdiArea());
    QObject::connect(palette, &ToolPalette::command, &frame, &PFrameWin::dispatchCommand);
    frame.setToolPalette(palette);

    auto* faders = new AccWin(frame.mdiArea());
    QObject::connect(faders, &AccWin::upDateAcc, &frame, [&frame](int number, double value) {
        AccWin::SendToChild(frame.activeChildWidget(), number, value);
    });
    frame.setFaderPanel(faders);
}

} // namespace kymata
