/*
 * Builds the two floating panels of a frame and connects them in both directions: panel signals go
 * to the frame or its active child, and editor window hooks report back to the palette.
 */
#include "gui/editor/panel_setup.h"

#include "gui/app/main_window.h"
#include "gui/editor/fader_panel.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/tool_palette.h"

#include <QMdiArea>

namespace kymata {

namespace {

ToolPalette* PaletteOf(EditorWindow& window) {
    return qobject_cast<ToolPalette*>(window.frame().toolPalette());
}

// The editor windows' hooks are shared by all frames; each finds its own
// palette through its frame. Hooks someone else installed keep running.
void InstallEditorHooks() {
    // Runs for each frame created; a second pass would wrap the hooks around themselves and notify
    // the palette twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    EditorWindow::Hooks& hooks = EditorWindow::hooks();
    // The earlier hook is captured before the assignment replaces it, and runs first.
    hooks.activated = [previous = hooks.activated](EditorWindow& window) {
        if (previous) previous(window);
        if (ToolPalette* palette = PaletteOf(window)) palette->setMode(ToolPalette::kEditorMode);
    };
    hooks.needsRenderChanged = [previous = hooks.needsRenderChanged](EditorWindow& window,
                                                                     bool needsRender) {
        if (previous) previous(window, needsRender);
        if (ToolPalette* palette = PaletteOf(window)) palette->showRenderState(needsRender);
    };
}

} // namespace

void CreateFloatingPanels(MainWindow& frame) {
    InstallEditorHooks();
    auto* palette = new ToolPalette(frame.mdiArea());
    QObject::connect(palette, &ToolPalette::command, &frame, &MainWindow::dispatchCommand);
    frame.setToolPalette(palette);

    auto* faders = new FaderPanel(frame.mdiArea());
    // The active child is looked up at each move, so the faders follow a change of window.
    QObject::connect(faders, &FaderPanel::faderMoved, &frame, [&frame](int number, double value) {
        FaderPanel::SendToChild(frame.activeChildWidget(), number, value);
    });
    frame.setFaderPanel(faders);
}

} // namespace kymata
