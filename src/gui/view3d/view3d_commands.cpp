#include "gui/view3d/view3d_commands.h"

#include "gui/app/command_ids.h"
#include "gui/app/message_box.h"
#include "gui/app/pframewin.h"
#include "gui/editor/acc_win.h"
#include "gui/editor/pmdiwin.h"
#include "gui/editor/tool_palette.h"
#include "gui/view3d/pviewwin.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>

namespace kymata {
namespace {

ViewPanels FramePanels(PFrameWin& frame) {
    ViewPanels panels;
    QPointer<PFrameWin> f(&frame);
    panels.activated = [f] {
        if (!f) return;
        if (QWidget* faders = f->faderPanel()) faders->raise();
        if (QWidget* palette = f->toolPalette()) palette->raise();
        if (auto* palette = qobject_cast<ToolPalette*>(f->toolPalette()))
            palette->setMode(ToolPalette::k3dMode);
        // 810 is in both groups: the document group goes grey first.
        f->setDocumentGroupEnabled(false);
        f->set3dGroupEnabled(true);
    };
    panels.setChecked = [f](int command, bool checked) {
        if (f) f->setCommandChecked(command, checked);
    };
    panels.showError = [](QWidget* owner, const QString& text) {
        ShowMessageBox(owner, text, QStringLiteral("Render"), QMessageBox::Critical);
    };
    // Until a palette says otherwise the rotate tool is the selected one, as it
    // is whenever the palette enters its 3D mode.
    panels.buttonPressed = [f](int button) {
        auto* palette = f ? qobject_cast<ToolPalette*>(f->toolPalette()) : nullptr;
        return palette ? palette->isPressed(button) : button == 1;
    };
    panels.pressButton = [f](int button) {
        if (auto* palette = f ? qobject_cast<ToolPalette*>(f->toolPalette()) : nullptr)
            palette->press(button);
    };
    panels.faderValue = [f](int fader) {
        auto* faders = f ? qobject_cast<AccWin*>(f->faderPanel()) : nullptr;
        return faders ? faders->faderValue(fader) : 0.0;
    };
    return panels;
}

} // namespace

PViewWin* OpenView3d(PMDIWin& doc) {
    PFrameWin& frame = doc.frame();
    PViewWin* view =
        PViewWin::Create(&doc, doc.fileName(), doc.model(), doc.settings(), FramePanels(frame));
    if (!view) return nullptr;
    QMdiSubWindow* window = frame.addChild(view);
    // Big enough to show a model drawn across the canvas; the centre of the
    // picture follows the window's size.
    const QSize area = frame.mdiArea()->viewport()->size();
    window->resize(std::max(480, area.width() * 2 / 3), std::max(360, area.height() * 2 / 3));
    doc.registerView(view);
    view->start();
    return view;
}

void InstallView3dCommands() {
    PMDIWin::setCommandHandler(cmd::kRender3dView, [](PMDIWin& doc) {
        OpenView3d(doc);
        return true;
    });
}

} // namespace kymata
