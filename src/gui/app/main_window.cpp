// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/main_window.h"

#include "core/engine/engine_arrays.h"
#include "gui/app/about_dialog.h"
#include "gui/app/app_icon.h"
#include "gui/app/app_settings.h"
#include "gui/app/app_state.h"
#include "gui/app/child_window.h"
#include "gui/app/command_ids.h"
#include "gui/app/escape_stops_sound.h"
#include "gui/app/focus_return.h"
#include "gui/app/gallery.h"
#include "gui/app/help_window.h"
#include "gui/app/key_table.h"
#include "gui/app/live_commands.h"
#include "gui/app/menu_table.h"
#include "gui/app/view3d_commands.h"
#include "gui/audio/file_dialog.h"
#include "gui/dialogs/faust_export_command.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/fader_panel.h"
#include "gui/editor/tool_palette.h"
#include "gui/instrument/instrument_window.h"
#include "gui/instrument/sound_window.h"
#include "gui/view3d/view3d_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kymata {

namespace {

using namespace cmd;

constexpr int k3dGroup[] = {kAnimate3d, kShowMasses3d, kShowData3d, kAutoZoom3d, kRender3dView};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // The program's own light look in every window, whatever the desktop's
    // theme: its canvas, faders and pictures are drawn for it, and half a dark
    // theme leaves grey on grey.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
    }
    setWindowTitle(QStringLiteral("Kymata V2.0 - physical modelling synthesizer"));
    setWindowIcon(ApplicationIcon());
    setAttribute(Qt::WA_DeleteOnClose, false);

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &MainWindow::childWasActivated);
    new FocusReturn(*this, *mdiArea_);
    new EscapeStopsSound(*this);
    createFloatingPanels();

    buildMenus();
    buildKeys();

    // Shared by every document; without them rendering is refused.
    engineArrays_ = EngineArrays::allocate();

    programDirectory_ = QDir::currentPath();
    if (!programDirectory_.endsWith('/')) programDirectory_ += '/';

    App().openEditorCount = 0;
    updateDocumentGroup();
    set3dGroupEnabled(false);
}

MainWindow::~MainWindow() {
    if (help_) delete help_.data();
    // The children hold references to the clipboard and the engine arrays and
    // call back into the frame as they go, so they go while it is whole.
    // A document takes its 3D views along, so the list is read afresh.
    while (!mdiArea_->subWindowList().isEmpty())
        delete mdiArea_->subWindowList().first();
    delete toolPalette_.data();
    delete faderPanel_.data();
    engineArrays_.reset();
}

void MainWindow::buildMenus() {
    for (const MenuSpec& spec : MenuTable()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(spec.title));
        for (const MenuItemSpec& item : spec.items) {
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(item.text));
            a->setData(item.command);
            if (item.checked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            // A command-number action fires from its menu item and its keys.
            a->setShortcutContext(Qt::WindowShortcut);
            connect(a, &QAction::triggered, this, [this, n = item.command] { dispatchCommand(n); });
            actions_.insert(item.command, a);
        }
        if (menu->title() == QStringLiteral("&File")) {
            fileMenu_ = menu;
            connect(menu, &QMenu::aboutToShow, this, &MainWindow::fillRecentFiles);
        }
        if (menu->title() == QStringLiteral("&Window")) {
            windowMenu_ = menu;
            connect(menu, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
        }
    }
    // The window manager usually owns Alt+F4; where it does not, the menu's
    // hint still comes true.
    if (QAction* exit = action(kExit)) exit->setShortcut(Qt::AltModifier | Qt::Key_F4);
}

void MainWindow::buildKeys() {
    for (const KeySpec& key : KeyTable()) {
        QAction* a = action(key.command);
        if (!a) {
            // A key without a menu item (Alt+Backspace) still needs an action of
            // its own, in the window so that its shortcut is live.
            a = new QAction(this);
            a->setData(key.command);
            a->setShortcutContext(Qt::WindowShortcut);
            connect(a, &QAction::triggered, this, [this, n = key.command] { dispatchCommand(n); });
            addAction(a);
            actions_.insert(key.command, a);
        }
        QList<QKeySequence> keys = a->shortcuts();
        keys.append(QKeySequence(key.key));
        a->setShortcuts(keys);
    }
}

void MainWindow::fillWindowMenu() {
    // The four commands stay; below them one entry per open window, the active
    // one checked, as the window list always was.
    const QList<QAction*> all = windowMenu_->actions();
    for (QAction* a : all) {
        if (!a->data().isValid()) {
            windowMenu_->removeAction(a);
            delete a;
        }
    }
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    if (windows.isEmpty()) return;
    QAction* separator = windowMenu_->addSeparator();
    separator->setData(QVariant());
    int index = 1;
    for (QMdiSubWindow* window : windows) {
        QString text = index < 10 ? QStringLiteral("&%1 %2").arg(index).arg(window->windowTitle())
                                  : QStringLiteral("%1 %2").arg(index).arg(window->windowTitle());
        QAction* a = windowMenu_->addAction(text);
        a->setCheckable(true);
        a->setChecked(window == mdiArea_->currentSubWindow());
        connect(a, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(window)] {
            if (w) mdiArea_->setActiveSubWindow(w);
        });
        ++index;
    }
}

QStringList MainWindow::recentFiles() const {
    return AppSettings::value(QStringLiteral("recentFiles")).toStringList();
}

void MainWindow::rememberRecentFile(const QString& path) {
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFiles)
        files.removeLast();
    AppSettings::setValue(QStringLiteral("recentFiles"), files);
}

EditorWindow* MainWindow::openRecentFile(const QString& path) {
    EditorWindow* doc = openDocument(path);
    if (!doc) {
        QStringList files = recentFiles();
        files.removeAll(path);
        AppSettings::setValue(QStringLiteral("recentFiles"), files);
    }
    return doc;
}

void MainWindow::fillRecentFiles() {
    // Above Exit: the recent files, numbered, then a separator.
    for (QAction* a : std::exchange(recentActions_, {})) {
        fileMenu_->removeAction(a);
        delete a;
    }
    const QStringList files = recentFiles();
    QAction* exit = action(kExit);
    if (files.isEmpty() || !exit) return;
    int index = 1;
    for (const QString& file : files) {
        auto* a = new QAction(
            QStringLiteral("&%1 %2").arg(index++).arg(QDir::toNativeSeparators(file)), fileMenu_);
        connect(a, &QAction::triggered, this, [this, file] { openRecentFile(file); });
        fileMenu_->insertAction(exit, a);
        recentActions_.append(a);
    }
    QAction* separator = new QAction(fileMenu_);
    separator->setSeparator(true);
    fileMenu_->insertAction(exit, separator);
    recentActions_.append(separator);
}

QAction* MainWindow::action(int number) const {
    return actions_.value(number, nullptr);
}

void MainWindow::setCommandEnabled(int number, bool enabled) {
    if (QAction* a = action(number)) a->setEnabled(enabled);
}

void MainWindow::setCommandChecked(int number, bool checked) {
    if (QAction* a = action(number)) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

void MainWindow::setDocumentGroupEnabled(bool enabled) {
    for (int n : kDocumentGroup)
        setCommandEnabled(n, enabled);
    // The frame's own commands on the active document: the Instrument window
    // plays its model, Export as Faust writes it.
    setCommandEnabled(kInstrument, enabled);
    setCommandEnabled(kExportFaust, enabled);
    // The active editor enables these again from its own undo state.
    setCommandEnabled(kUndo, false);
    setCommandEnabled(kRedo, false);
    // Alt+Backspace belongs with Clear.
    setCommandEnabled(kClearKey, enabled);
}

void MainWindow::set3dGroupEnabled(bool enabled) {
    for (int n : k3dGroup)
        setCommandEnabled(n, enabled);
}

void MainWindow::updateDocumentGroup() {
    const bool anyEditor = App().openEditorCount > 0;
    setDocumentGroupEnabled(anyEditor);
    // Views go with their documents, and the last one may go without another
    // window becoming active to grey the 3D commands.
    if (!anyEditor) set3dGroupEnabled(false);
    // Setting the group greys Undo and Redo and lights the DSP items and the
    // document commands; the active window keeps its own states, also when
    // another window came or went while it stayed active.
    restoreActiveChildStates();
}

void MainWindow::restoreActiveChildStates() {
    // While a subwindow is being destroyed it may still be the current one,
    // but is no QMdiSubWindow any more: it must not be asked.
    QObject* window = mdiArea_->currentSubWindow();
    if (!qobject_cast<QMdiSubWindow*>(window)) return;
    QWidget* widget = static_cast<QMdiSubWindow*>(window)->widget();
    if (auto* doc = qobject_cast<EditorWindow*>(widget))
        doc->applyMenuStates();
    else if (auto* view = qobject_cast<View3dWindow*>(widget))
        view->childActivated();
}

QMdiSubWindow* MainWindow::addChild(QWidget* child) {
    QMdiSubWindow* window = mdiArea_->addSubWindow(child);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(ApplicationIcon());
    // A new window takes a good part of the area, as documents always did.
    const QSize area = mdiArea_->viewport()->size();
    if (child->size().width() < area.width() * 3 / 5 ||
        child->size().height() < area.height() * 3 / 5)
        window->resize(std::max(420, area.width() * 3 / 5), std::max(320, area.height() * 3 / 5));
    // Nothing drawn may start under the floating panels: where the area is
    // wide enough, new windows stand to the right of those on its left side.
    int left = 0;
    for (QWidget* panel : {toolPalette_.data(), faderPanel_.data()}) {
        if (panel && panel->isVisibleTo(this) && panel->x() < area.width() / 2)
            left = std::max(left, panel->geometry().right() + 1 + 4);
    }
    if (area.width() - left < 420) left = 0;
    if (window->width() > area.width() - left)
        window->resize(area.width() - left, window->height());
    // Each new window one caption lower and to the right, back to the corner
    // when it would leave the area.
    const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 4;
    const int n = static_cast<int>(mdiArea_->subWindowList().size()) - 1;
    const int fit = std::max(
        1,
        std::min(area.width() - left - window->width(), area.height() - window->height()) / step +
            1);
    window->move(left + (n % fit) * step, (n % fit) * step);
    window->show();
    // Keep the floating panels above the documents.
    if (faderPanel_) faderPanel_->raise();
    if (toolPalette_) toolPalette_->raise();
    return window;
}

QWidget* MainWindow::activeChildWidget() const {
    QMdiSubWindow* window = mdiArea_->currentSubWindow();
    return window ? window->widget() : nullptr;
}

ChildWindow* MainWindow::activeChild() const {
    return dynamic_cast<ChildWindow*>(activeChildWidget());
}

void MainWindow::createFloatingPanels() {
    auto* palette = new ToolPalette(mdiArea_);
    connect(palette, &ToolPalette::command, this, &MainWindow::dispatchCommand);
    setToolPalette(palette);

    auto* faders = new FaderPanel(mdiArea_);
    // "UpDateAcc" goes to the active window only.
    connect(faders, &FaderPanel::faderMoved, this, [this](int number, double value) {
        if (ChildWindow* child = activeChild()) child->faderMoved(number, value);
    });
    setFaderPanel(faders);
}

EditorWindow* MainWindow::createDocument(const QString& fileName) {
    auto* doc = new EditorWindow(fileName, clipboard_, engineArrays_.get(),
                                 qobject_cast<ToolPalette*>(toolPalette_));
    connectDocument(doc);
    doc->open();
    return doc;
}

void MainWindow::connectDocument(EditorWindow* doc) {
    connect(doc, &EditorWindow::activated, this, &MainWindow::documentActivated);
    // Only the active document speaks for the menu (or any, while none is active).
    const auto speaksForMenu = [this, doc] {
        QWidget* active = activeChildWidget();
        return active == nullptr || active == doc;
    };
    connect(doc, &EditorWindow::commandEnabled, this,
            [this, speaksForMenu](int number, bool enabled) {
                if (speaksForMenu()) setCommandEnabled(number, enabled);
            });
    connect(doc, &EditorWindow::commandChecked, this,
            [this, speaksForMenu](int number, bool checked) {
                if (speaksForMenu()) setCommandChecked(number, checked);
            });
    connect(doc, &EditorWindow::needsRenderChanged, this, [this](bool needsRender) {
        if (auto* palette = qobject_cast<ToolPalette*>(toolPalette_))
            palette->showRenderState(needsRender);
    });
    connect(doc, &EditorWindow::modelToDsp, this, &MainWindow::modelToDsp);
    connect(doc, &EditorWindow::curveTableToDsp, this, &MainWindow::curveTableToDsp);
    connect(doc, &EditorWindow::converterSettingsToDsp, this, &MainWindow::converterSettingsToDsp);
    connect(doc, &EditorWindow::dspResetRequested, this, [this] { dspReset(true); });
    connect(doc, &EditorWindow::view3dRequested, this,
            [this](EditorWindow* window) { OpenView3d(*window, *this); });
    connect(doc, &EditorWindow::instrumentRequested, this,
            [this](EditorWindow* window) { OpenInstrumentWindow(*window, *this); });
    connect(doc, &EditorWindow::soundRendered, this,
            [this](EditorWindow* window, const QString& path) {
                ShowRenderedSound(*window, *this, path);
            });
    connect(doc, &EditorWindow::savedAs, this, &MainWindow::rememberRecentFile);
    connect(doc, &EditorWindow::openEditorsChanged, this, &MainWindow::updateDocumentGroup);
}

void MainWindow::documentActivated() {
    if (faderPanel_) faderPanel_->raise();
    if (toolPalette_) toolPalette_->raise();
    set3dGroupEnabled(false);
    setDocumentGroupEnabled(true);
    if (auto* palette = qobject_cast<ToolPalette*>(toolPalette_))
        palette->setMode(ToolPalette::kEditorMode);
}

EditorWindow* MainWindow::newDocument() {
    EditorWindow* doc = createDocument(QString::fromLatin1(EditorWindow::kUntitled));
    addChild(doc);
    return doc;
}

EditorWindow* MainWindow::openDocument(const QString& path) {
    EditorWindow* doc = createDocument(path);
    // The error has been shown; an empty window beside it would only be in the way.
    if (doc->loadFailed()) {
        delete doc;
        return nullptr;
    }
    addChild(doc);
    rememberRecentFile(path);
    return doc;
}

void MainWindow::openAtStart(const QStringList& paths) {
    startFiles_ += paths;
    if (!startResetDone_) return;
    const QStringList files = std::exchange(startFiles_, {});
    for (const QString& path : files)
        openDocument(path);
}

void MainWindow::openHandedFiles(const QStringList& paths) {
    openAtStart(paths);
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

bool MainWindow::closeAllChildren() {
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    for (QMdiSubWindow* window : windows) {
        if (auto* child = dynamic_cast<ChildWindow*>(window->widget())) {
            if (!child->canClose()) return false;
        }
    }
    for (QMdiSubWindow* window : mdiArea_->subWindowList()) {
        if (auto* child = dynamic_cast<ChildWindow*>(window->widget())) child->approveClose();
    }
    // A document closes its 3D views as it goes, so take the list afresh.
    while (!mdiArea_->subWindowList().isEmpty())
        delete mdiArea_->subWindowList().first();
    return true;
}

void MainWindow::dispatchCommand(int number) {
    if (ChildWindow* child = activeChild()) {
        if (child->handleCommand(number)) return;
    }
    handleFrameCommand(number);
}

bool MainWindow::handleFrameCommand(int number) {
    switch (number) {
    case kNew:
        newDocument();
        return true;
    case kOpen:
        openFromDialog();
        return true;
    case kDspReset:
        dspReset(false);
        return true;
    case kExit:
        close();
        return true;
    case kToolboxShow:
        showToolPalette();
        return true;
    case kToolboxHide:
        hideToolPalette();
        return true;
    case kFadersShow:
        showFaderPanel();
        return true;
    case kFadersHide:
        hideFaderPanel();
        return true;
    case kCascade:
        arrange(false);
        return true;
    case kTile:
        arrange(true);
        return true;
    case kArrangeIcons:
        arrangeIcons();
        return true;
    case kCloseAll:
        closeAllChildren();
        return true;
    case kCloseWindow:
        // The window's own close query decides, as for its close button.
        if (QMdiSubWindow* window = mdiArea_->currentSubWindow()) window->close();
        return true;
    case kHelpUsing:
    case kHelpContents:
    case kHelpGallery:
    case kHelpDsp:
    case kHelpContentsGerman:
    case kHelpGalleryGerman:
    case kHelpDspGerman:
        showHelpTopic(number);
        return true;
    case kAbout:
        showAbout();
        return true;
    case kExportFaust:
        if (auto* doc = qobject_cast<EditorWindow*>(activeChildWidget()))
            ExportDocumentAsFaust(doc, doc->model(), doc->settings(), doc->fileName());
        return true;
    default:
        return false;
    }
}

void MainWindow::openFromDialog() {
    // Next to the active document, or where the last file was chosen.
    auto* doc = qobject_cast<EditorWindow*>(activeChildWidget());
    QString path = StartingPattern(QStringLiteral("*.KYM"),
                                   doc && !doc->isUntitled() ? doc->fileName() : QString());
    if (RunFileDialog(this, kFileOpenTemplate, path) != 1) return;
    openDocument(path);
}

void MainWindow::setToolPalette(QWidget* palette) {
    toolPalette_ = palette;
    showToolPalette();
}

void MainWindow::setFaderPanel(QWidget* panel) {
    faderPanel_ = panel;
    showFaderPanel();
}

void MainWindow::showToolPalette() {
    if (!toolPalette_) return;
    toolPalette_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* panel = qobject_cast<FloatingPanel*>(toolPalette_.data());
    toolPalette_->move(panel ? panel->home() : kToolPaletteHome);
    toolPalette_->show();
    toolPalette_->raise();
}

void MainWindow::hideToolPalette() {
    if (toolPalette_) toolPalette_->hide();
}

void MainWindow::showFaderPanel() {
    if (!faderPanel_) return;
    faderPanel_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* panel = qobject_cast<FloatingPanel*>(faderPanel_.data());
    faderPanel_->move(panel ? panel->home() : kFaderPanelHome);
    faderPanel_->show();
    faderPanel_->raise();
}

void MainWindow::hideFaderPanel() {
    if (faderPanel_) faderPanel_->hide();
}

QRect MainWindow::arrangeArea() const {
    // The panels stand over the area: the windows go beside them, so that no
    // panel covers a window's title or controls. A panel in the left half
    // keeps the band left of its right edge, one in the right half the band
    // right of its left edge; too narrow a remainder takes the whole area.
    const QRect whole(QPoint(0, 0), mdiArea_->viewport()->size());
    int left = whole.left();
    int right = whole.right();
    for (QWidget* panel : {toolPalette_.data(), faderPanel_.data()}) {
        if (!panel || !panel->isVisible()) continue;
        const QRect r = panel->geometry();
        if (r.center().x() < whole.center().x())
            left = std::max(left, r.right() + 1);
        else
            right = std::min(right, r.left() - 1);
    }
    const QRect beside(QPoint(left, whole.top()), QPoint(right, whole.bottom()));
    return beside.width() >= std::min(320, whole.width() / 2) ? beside : whole;
}

void MainWindow::arrange(bool tile) {
    // Every window of the area takes part: documents, 3D views, the
    // Instrument and the Sound windows. Minimised ones stay icons.
    showToolPalette();
    showFaderPanel();
    const QRect area = arrangeArea();
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized()) windows.append(w);
    if (windows.isEmpty()) return;
    for (QMdiSubWindow* w : windows)
        if (w->isMaximized()) w->showNormal();
    const int n = static_cast<int>(windows.size());
    if (tile) {
        const int columns = static_cast<int>(std::ceil(std::sqrt(double(n))));
        const int rows = (n + columns - 1) / columns;
        for (int i = 0; i < n; ++i) {
            const int row = i / columns;
            const int column = i % columns;
            // The last row shares its width among the windows it holds.
            const int inRow = row == rows - 1 ? n - row * columns : columns;
            const int x0 = area.left() + area.width() * column / inRow;
            const int x1 = area.left() + area.width() * (column + 1) / inRow;
            const int y0 = area.top() + area.height() * row / rows;
            const int y1 = area.top() + area.height() * (row + 1) / rows;
            windows[i]->setGeometry(x0, y0, x1 - x0, y1 - y0);
        }
    } else {
        // Each one a title bar lower and to the right, the front one last.
        const int step = std::max(20, style()->pixelMetric(QStyle::PM_TitleBarHeight));
        const QSize size(std::max(200, area.width() * 2 / 3), std::max(150, area.height() * 2 / 3));
        for (int i = 0; i < n; ++i) {
            const int k = i % std::max(1, (area.height() - size.height()) / step + 1);
            QSize s =
                size.boundedTo(windows[i]->maximumSize()).expandedTo(windows[i]->minimumSize());
            windows[i]->setGeometry(QRect(area.topLeft() + QPoint(k * step, k * step), s));
            windows[i]->raise();
        }
    }
    showToolPalette();
    showFaderPanel();
}

void MainWindow::arrangeIcons() {
    // Minimised windows line up along the bottom edge, left to right.
    const QSize area = mdiArea_->viewport()->size();
    int x = 0;
    int y = area.height();
    for (QMdiSubWindow* window : mdiArea_->subWindowList()) {
        if (!window->isMinimized()) continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        window->move(x, y - size.height());
        x += size.width();
    }
}

void MainWindow::dspReset(bool quiet) {
    SetDspPresent(false);
    if (dspResetHandler_) dspResetHandler_(*this, quiet);
    // The DSP commands of the open document follow the outcome at once, not
    // only when another window becomes active.
    if (auto* doc = dynamic_cast<EditorWindow*>(activeChildWidget())) doc->applyMenuStates();
}

void MainWindow::showHelpTopic(int command) {
    if (!help_) {
        help_ = new HelpWindow(this);
        connect(help_, &HelpWindow::exampleLinkActivated, this,
                [this](const QString& name) { OpenExample(*this, name); });
    }
    switch (command) {
    case kHelpUsing:
        help_->showUsingHelp();
        break;
    case kHelpContents:
        help_->showKeyword(HelpBook::English, contextHelpKeyword());
        break;
    case kHelpGallery:
        help_->showKeyword(HelpBook::English, QStringLiteral("Sculpture Gallery"));
        break;
    case kHelpDsp:
        help_->showKeyword(HelpBook::English, QStringLiteral("DSP-System"));
        break;
    case kHelpContentsGerman:
        help_->showKeyword(HelpBook::German, contextHelpKeyword());
        break;
    case kHelpGalleryGerman:
        help_->showKeyword(HelpBook::German, QStringLiteral("Skulpturen Galerie"));
        break;
    case kHelpDspGerman:
        help_->showKeyword(HelpBook::German, QStringLiteral("DSP-System"));
        break;
    default:
        break;
    }
}

QString MainWindow::contextHelpKeyword() const {
    // F1 in the Instrument or a Sound window opens their page; elsewhere the contents.
    QWidget* active = activeChildWidget();
    if (qobject_cast<InstrumentWindow*>(active)) return QStringLiteral("Instrument");
    if (qobject_cast<SoundWindow*>(active)) return QStringLiteral("Sound");
    return QStringLiteral("Index");
}

void MainWindow::showAbout() {
    AboutDialog about(this);
    about.exec();
}

void MainWindow::childWasActivated(QMdiSubWindow* window) {
    if (!window) return;
    if (auto* child = dynamic_cast<ChildWindow*>(window->widget())) child->childActivated();
    if (window->widget()) window->widget()->setFocus();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!firstPaint_) return;
    firstPaint_ = false;
    // Once the window is up, load the DSP program quietly: a missing board or
    // program file must not greet the user with a message.
    QTimer::singleShot(0, this, [this] {
        dspReset(true);
        startResetDone_ = true;
        openAtStart({});
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closeAllChildren()) {
        event->ignore();
        return;
    }
    if (help_) help_->close();
    event->accept();
}

} // namespace kymata
