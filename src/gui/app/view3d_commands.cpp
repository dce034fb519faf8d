// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/view3d_commands.h"

#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "gui/app/message_box.h"
#include "gui/editor/bitmaps.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/fader_panel.h"
#include "gui/editor/tool_palette.h"
#include "gui/view3d/view3d_window.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace kymata {
namespace {

constexpr int kRenderViewButton = 15;

ToolPalette* PaletteOf(const QPointer<MainWindow>& frame) {
    return frame ? qobject_cast<ToolPalette*>(frame->toolPalette()) : nullptr;
}

ViewPanels FramePanels(MainWindow& frame) {
    ViewPanels panels;
    QPointer<MainWindow> f(&frame);
    panels.activated = [f] {
        if (!f) return;
        if (QWidget* faders = f->faderPanel()) faders->raise();
        if (QWidget* palette = f->toolPalette()) palette->raise();
        // 810 is in both groups: the document group goes grey first.
        f->setDocumentGroupEnabled(false);
        f->set3dGroupEnabled(true);
        if (ToolPalette* palette = PaletteOf(f)) palette->setMode(ToolPalette::k3dMode);
    };
    panels.setChecked = [f](int command, bool checked) {
        if (f) f->setCommandChecked(command, checked);
    };
    panels.showError = [](QWidget* owner, const QString& text) {
        ShowMessageBox(owner, text, QStringLiteral("Render"), QMessageBox::Critical);
    };
    panels.buttonPressed = [f](int button) {
        // Without a palette the rotate tool counts as selected, as it is
        // whenever the palette enters its 3D mode.
        ToolPalette* palette = PaletteOf(f);
        return palette ? palette->isPressed(button) : button == 1;
    };
    panels.pressButton = [f](int button) {
        if (ToolPalette* palette = PaletteOf(f)) palette->press(button);
    };
    panels.faderValue = [f](int fader) {
        auto* faders = f ? qobject_cast<FaderPanel*>(f->faderPanel()) : nullptr;
        return faders ? faders->faderValue(fader) : 0.0;
    };
    return panels;
}

// A view closed while in front hands the keys to the document it showed; the
// area itself would activate the window created first. The document is
// activated once the close is through, and only if it is still open.
class ReturnToDocumentOnClose : public QObject {
public:
    ReturnToDocumentOnClose(QMdiSubWindow& window, EditorWindow& doc)
        : QObject(&window), window_(window),
          document_(qobject_cast<QMdiSubWindow*>(doc.parentWidget())) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only a close asks the window anything: while it is being destroyed
        // it is no longer a sub-window.
        if (event->type() != QEvent::Close || watched != &window_) return false;
        QMdiArea* area = window_.mdiArea();
        if (area && area->activeSubWindow() == &window_ && document_) {
            QTimer::singleShot(0, area, [area, document = document_] {
                if (document && document->isVisible()) area->setActiveSubWindow(document);
            });
        }
        return false;
    }

private:
    QMdiSubWindow& window_;
    QPointer<QMdiSubWindow> document_;
};

} // namespace

View3dWindow* OpenView3d(EditorWindow& doc, MainWindow& frame) {
    // Button 15 shows pressed while the view is made.
    QPointer<ToolPalette> palette = PaletteOf(&frame);
    if (palette) {
        palette->press(kRenderViewButton);
        palette->repaint();
    }
    View3dWindow* view =
        View3dWindow::Create(&doc, doc.fileName(), doc.model(), doc.settings(), FramePanels(frame));
    if (!view) {
        if (palette) palette->release(kRenderViewButton);
        return nullptr;
    }
    QMdiSubWindow* window = frame.addChild(view);
    window->setWindowIcon(Bitmaps::Icon(QStringLiteral("icon_3d_view")));
    // Big enough to show a model drawn across the canvas; the centre of the
    // picture follows the window's size.
    const QSize area = frame.mdiArea()->viewport()->size();
    window->resize(std::max(480, area.width() * 2 / 3), std::max(360, area.height() * 2 / 3));
    doc.registerView(view);
    new ReturnToDocumentOnClose(*window, doc);
    view->start();
    if (palette) palette->release(kRenderViewButton);
    return view;
}

} // namespace kymata
