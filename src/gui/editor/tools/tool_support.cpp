#include "gui/editor/tools/tool_support.h"

#include "gui/app/main_window.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/tool_palette.h"

#include <QApplication>

#include <utility>

namespace kymata {

namespace {

BeepFunction& BeepHook() {
    static BeepFunction beep;
    return beep;
}

ToolPalette* PaletteOf(const EditorWindow& window) {
    return qobject_cast<ToolPalette*>(window.frame().toolPalette());
}

} // namespace

Rect ProbeAt(QPoint canvas) {
    return {canvas.x(), canvas.y(), canvas.x() + 1, canvas.y() + 1};
}

int FindMassAt(const Model& model, QPoint canvas) {
    const Rect probe = ProbeAt(canvas);
    for (int i = 0; i < model.masses.count(); ++i)
        if (HitTest(probe, HitBox(model.masses[i]))) return i;
    return -1;
}

bool LinkHit(const Model& model, const Link& link, const Rect& probe) {
    const int n = model.masses.count();
    if (link.massA < 0 || link.massA >= n || link.massB < 0 || link.massB >= n) return false;
    return HitTest(probe, LinkHandleBox(link, model.masses));
}

int FindLinkAt(const Model& model, QPoint canvas) {
    const Rect probe = ProbeAt(canvas);
    for (int i = 0; i < model.links.count(); ++i)
        if (LinkHit(model, model.links[i], probe)) return i;
    return -1;
}

int FindTextAt(const Model& model, QPoint canvas) {
    const Rect probe = ProbeAt(canvas);
    for (int i = 0; i < model.texts.count(); ++i)
        if (HitTest(probe, HitBox(model.texts[i]))) return i;
    return -1;
}

bool LinkJoins(const Model& model, int a, int b) {
    for (const Link& link : model.links)
        if ((link.massA == a && link.massB == b) || (link.massA == b && link.massB == a))
            return true;
    return false;
}

QPoint ClientPositionOf(const EditorWindow& window, int mass) {
    const Mass& m = window.model().masses[mass];
    return QPoint(m.x, m.y) - window.scrollOrigin();
}

QSize PositionLimits(const EditorWindow& window) {
    const QSize normal = window.normalSize();
    return {normal.width() + 960, normal.height() + 920};
}

int SelectedTool(const EditorWindow& window) {
    ToolPalette* palette = PaletteOf(window);
    if (!palette) return kToolSelect;
    const int tool = palette->selectedTool();
    return tool == 0 ? kToolSelect : tool;
}

void SelectPaletteTool(EditorWindow& window, int k) {
    if (ToolPalette* palette = PaletteOf(window)) palette->selectTool(k);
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

void RenderOnClick(EditorWindow& window) {
    if (window.settings().renderOptions.renderOnClick == 0) return;
    if (EditorWindow::hooks().downloadModel) EditorWindow::hooks().downloadModel(window);
}

} // namespace kymata
