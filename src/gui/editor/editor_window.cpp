#include "gui/editor/editor_window.h"

#include "core/audio/wave_player.h"
#include "core/model/kym_file.h"
#include "gui/app/app_state.h"
#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"
#include "gui/editor/model_painter.h"
#include "gui/editor/tool_palette.h"
#include "gui/editor/tools/tool_dispatcher.h"
#include "gui/model/info_dialog.h"
#include "gui/view3d/view3d_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace kymata {

namespace {

using namespace cmd;

// The commands an editor window answers; those whose code is not installed
// yet are taken and do nothing, so that they never reach the frame.
constexpr int kEditorCommands[] = {
    kSave,        kSaveAs,       kPrint,        kPrinterSetup,  kUndo,     kRedo,
    kCut,         kCopy,         kPaste,        kClear,         kClearKey, kSelectAll,
    kSelectLinks, kSelectMasses, kSelectTexts,  kDefaultGraph,  kCube,     kMakeRectangle,
    kString,      kMakeLine,     kPlate,        kRandomMass,    kInfo,     kRenderDsp,
    kRenderRam,   kRenderDisk,   kRender3dView, kRenderOptions, kAdDa,     kSnapToGrid,
    kShowF0,
};

QHash<int, EditorWindow::CommandHandler>& CommandHandlers() {
    static QHash<int, EditorWindow::CommandHandler> handlers;
    return handlers;
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

EditorWindow::Hooks& EditorWindow::hooks() {
    static Hooks h;
    return h;
}

void EditorWindow::setCommandHandler(int number, CommandHandler handler) {
    if (handler)
        CommandHandlers().insert(number, std::move(handler));
    else
        CommandHandlers().remove(number);
}

EditorWindow::EditorWindow(MainWindow& frame, const QString& fileName)
    : QAbstractScrollArea(nullptr), frame_(frame), fileName_(fileName) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setRange(0, kScrollRange);
    verticalScrollBar()->setRange(0, kScrollRange);
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    QPalette pal = viewport()->palette();
    // A scroll area's viewport paints its Base colour.
    pal.setColor(QPalette::Window, CanvasBackground());
    pal.setColor(QPalette::Base, CanvasBackground());
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(true);
    resize(480, 320);

    tools_ = std::make_unique<ToolDispatcher>();

    if (isUntitled()) {
        if (hooks().downloadCurveTable) hooks().downloadCurveTable(*this);
    } else {
        load();
    }
    refreshTitle();

    ++App().openEditorCount;
    frame_.updateDocumentGroup();
}

EditorWindow::~EditorWindow() {
    closeViews();
    --App().openEditorCount;
    frame_.updateDocumentGroup();
}

Clipboard& EditorWindow::clipboard() {
    return frame_.clipboard();
}

EngineArrays* EditorWindow::engineArrays() const {
    return frame_.engineArrays();
}

void EditorWindow::load() {
    const QFileInfo info(fileName_);
    std::string error;
    bool loaded = false;
    if (!info.isFile() || !info.isReadable()) {
        // The file is gone or not ours to read: the window opens empty.
        error = "The file cannot be opened.";
    } else {
        loaded = document_.Load(LocalPath(fileName_), &error);
    }
    if (!loaded) {
        if (error == kForeignFileMessage) {
            ShowMessageBox(this, QString::fromLatin1(kForeignFileMessage), QStringLiteral("Error"),
                           QMessageBox::Critical, QMessageBox::Ok,
                           QDir::toNativeSeparators(fileName_));
        } else {
            ShowMessageBox(this,
                           QStringLiteral("%1\n\n%2")
                               .arg(QDir::toNativeSeparators(fileName_),
                                    QString::fromLocal8Bit(error.c_str())),
                           QStringLiteral("Error"), QMessageBox::Critical);
        }
        fileName_ = QString::fromLatin1(kUntitled);
        loadFailed_ = true;
    }
    viewport()->update();
    applyMenuStates();
    if (hooks().applyConverterSettings) hooks().applyConverterSettings(*this);
    if (hooks().downloadModel) hooks().downloadModel(*this);
    if (hooks().downloadCurveTable) hooks().downloadCurveTable(*this);
    // Loading leaves the document unmodified, with nothing to undo, in need
    // of rendering, whether it succeeded or not.
    document_.setModified(false);
    setNeedsRender(true);
}

// --- commands ---------------------------------------------------------------

bool EditorWindow::handleCommand(int number) {
    switch (number) {
    case kSave:
        save();
        return true;
    case kSaveAs:
        saveAs();
        return true;
    case kPrint: {
        QPrintDialog dialog(&printer(), this);
        if (dialog.exec() == QDialog::Accepted) printTo(printer());
        return true;
    }
    case kPrinterSetup: {
        QPageSetupDialog dialog(&printer(), this);
        dialog.exec();
        return true;
    }
    case kSnapToGrid:
        toggleSnapToGrid();
        return true;
    case kShowF0:
        toggleShowF0();
        return true;
    case kInfo:
        showInfo();
        return true;
    default:
        break;
    }
    auto it = CommandHandlers().constFind(number);
    if (it != CommandHandlers().constEnd()) return (*it)(*this);
    if (handleEditCommand(number)) return true;
    if (handleRenderCommand(number)) return true;
    return std::find(std::begin(kEditorCommands), std::end(kEditorCommands), number) !=
           std::end(kEditorCommands);
}

bool EditorWindow::save() {
    if (isUntitled()) return saveAs();
    return writeTo(fileName_);
}

bool EditorWindow::saveAs() {
    QString path = QStringLiteral("*.KYM");
    if (RunFileDialog(this, kFileSaveTemplate, path) != 1) return false;
    // The views show the document under its old name; they go first.
    closeViews();
    if (!writeTo(path)) return false;
    frame_.rememberRecentFile(path);
    return true;
}

bool EditorWindow::writeTo(const QString& path) {
    std::string error;
    if (!document_.Save(LocalPath(path), &error)) {
        ShowMessageBox(
            this,
            QStringLiteral("The document was not saved.\n%1\n\n%2")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(error.c_str())),
            QStringLiteral("Error"), QMessageBox::Critical);
        return false;
    }
    fileName_ = path;
    refreshTitle();
    return true;
}

bool EditorWindow::canClose() {
    if (App().busyRendering || SoundPlaying()) return false;
    if (!document_.modified()) return true;
    switch (ShowMessageBox(this, QStringLiteral("Do you want to save?"),
                           fileName_ + QStringLiteral(" has changed"), QMessageBox::Question,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                           QDir::toNativeSeparators(fileName_))) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (closeApproved_ || canClose()) {
        closeApproved_ = true;
        // The board goes quiet with the document it plays.
        stopDsp();
        closeViews();
        event->accept();
    } else {
        event->ignore();
    }
}

void EditorWindow::takeUndoSnapshot() {
    document_.TakeUndoSnapshot();
    applyMenuStates();
}

void EditorWindow::documentChanged(bool soundChanged) {
    viewport()->update();
    document_.FinishChange(soundChanged);
    if (soundChanged) setNeedsRender(true);
    applyMenuStates();
}

void EditorWindow::refreshTitle() {
    QString title = document_.modified() ? fileName_ + QStringLiteral(" *") : fileName_;
    if (runsOnDsp()) title += QStringLiteral(" - playing on the DSP (Space or Escape stops)");
    if (windowTitle() != title) setWindowTitle(title);
}

void EditorWindow::setNeedsRender(bool needsRender) {
    document_.setNeedsRender(needsRender);
    // Every change passes here (the faders too): the title follows the flag,
    // except while a render shows its progress there.
    if (!App().busyRendering) refreshTitle();
    if (hooks().needsRenderChanged) hooks().needsRenderChanged(*this, needsRender);
}

void EditorWindow::applyMenuStates() {
    if (!App().busyRendering) refreshTitle();
    // Only the active document speaks for the menu.
    if (frame_.activeChildWidget() != this && frame_.activeChildWidget() != nullptr) return;
    frame_.setCommandChecked(kSnapToGrid, settings().snapToGrid != 0);
    frame_.setCommandChecked(kShowF0, settings().showF0 != 0);
    frame_.setCommandEnabled(kRenderDsp, DspPresent());
    frame_.setCommandEnabled(kAdDa, DspPresent());
    frame_.setCommandEnabled(kUndo, undoAvailable());
    frame_.setCommandEnabled(kRedo, redoAvailable());
}

void EditorWindow::childActivated() {
    if (QWidget* faders = frame_.faderPanel()) faders->raise();
    if (QWidget* palette = frame_.toolPalette()) palette->raise();
    frame_.set3dGroupEnabled(false);
    frame_.setDocumentGroupEnabled(true);
    applyMenuStates();
    if (hooks().applyConverterSettings) hooks().applyConverterSettings(*this);
    if (hooks().activated) hooks().activated(*this);
    showDspButton();
    // KYMTEMP.WAV may hold another document's sound now.
    setNeedsRender(true);
}

void EditorWindow::toggleSnapToGrid() {
    document_.ToggleSnapToGrid();
    applyMenuStates();
    viewport()->update();
}

void EditorWindow::toggleShowF0() {
    document_.ToggleShowF0();
    applyMenuStates();
    viewport()->update();
}

void EditorWindow::showInfo() {
    InfoDialog dialog(model().masses.count(), model().links.count(), &frame_);
    dialog.exec();
}

void EditorWindow::clearSelection() {
    document_.DeselectAll();
    viewport()->update();
}

QPrinter& EditorWindow::printer() {
    // Made on first use: asking the print system for its printers takes time
    // that opening a document should not.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool EditorWindow::printTo(QPrinter& printer) {
    clearSelection();
    printer.setDocName(fileName_);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageBox(this, QStringLiteral("The printer could not be started."),
                       QStringLiteral("Print"), QMessageBox::Warning);
        return false;
    }
    // The window's client area, stretched onto the page in both directions.
    const QSize client = viewport()->size();
    painter.setWindow(0, 0, client.width(), client.height());
    painter.setViewport(
        printer.pageLayout()
            .paintRectPixels(printer.resolution())
            .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()));
    painter.setClipRect(0, 0, client.width(), client.height());
    // Text elements keep their canvas size on the page (and their measured
    // extent): the canvas font in canvas pixels, not in the printer's points.
    QFont font = viewport()->font();
    font.setPixelSize(QFontInfo(font).pixelSize());
    painter.setFont(font);
    paintDocument(painter);
    return painter.end();
}

// --- views, painting, input -------------------------------------------------

void EditorWindow::registerView(QWidget* view) {
    views_.removeAll(nullptr);
    if (view && !views_.contains(view)) views_.append(view);
}

void EditorWindow::closeViews() {
    // 3D views made for this window (their document is this window). While
    // this window's own subwindow is being destroyed it is listed still, but
    // is no QMdiSubWindow any more: it must not be touched as one.
    for (QMdiSubWindow* window : frame_.mdiArea()->subWindowList()) {
        QObject* object = window;
        if (!qobject_cast<QMdiSubWindow*>(object)) continue;
        auto* view = qobject_cast<View3dWindow*>(window->widget());
        // Destroyed at once: the model they show goes next.
        if (view && view->document() == this) delete window;
    }
    const QList<QPointer<QWidget>> views = std::exchange(views_, {});
    for (const QPointer<QWidget>& view : views) {
        if (!view) continue;
        if (auto* child = dynamic_cast<ChildWindow*>(view.data())) child->approveClose();
        // The subwindow deletes itself, and the view with it.
        if (auto* window = qobject_cast<QMdiSubWindow*>(view->parentWidget()))
            window->close();
        else
            view->close();
    }
}

QPoint EditorWindow::scrollOrigin() const {
    return QPoint(horizontalScrollBar()->value() * kScrollUnit,
                  verticalScrollBar()->value() * kScrollUnit);
}

void EditorWindow::paintDocument(QPainter& painter) {
    PaintModel(painter, model(), settings(), scrollOrigin());
}

QSize EditorWindow::positionLimits() const {
    const QSize normal = normalSize();
    return {normal.width() + 960, normal.height() + 920};
}

QScrollBar* EditorWindow::scrollBar(Qt::Orientation orientation) const {
    return orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

int EditorWindow::selectedTool() const {
    auto* palette = qobject_cast<ToolPalette*>(frame_.toolPalette());
    if (!palette) return kToolSelect;
    const int tool = palette->selectedTool();
    return tool == 0 ? kToolSelect : tool;
}

void EditorWindow::selectTool(int tool) {
    if (auto* palette = qobject_cast<ToolPalette*>(frame_.toolPalette())) palette->selectTool(tool);
}

void EditorWindow::renderOnClick() {
    if (settings().renderOptions.renderOnClick == 0) return;
    if (hooks().downloadModel) hooks().downloadModel(*this);
}

void EditorWindow::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    paintDocument(painter);
    tools_->paintOverlay(*this, painter);
}

QPoint EditorWindow::canvasPos(QMouseEvent* event) const {
    return event->position().toPoint() + scrollOrigin();
}

void EditorWindow::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (!tools_->mousePress(*this, event, canvasPos(event)))
        QAbstractScrollArea::mousePressEvent(event);
}

void EditorWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!tools_->mouseMove(*this, event, canvasPos(event)))
        QAbstractScrollArea::mouseMoveEvent(event);
}

void EditorWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!tools_->mouseRelease(*this, event, canvasPos(event)))
        QAbstractScrollArea::mouseReleaseEvent(event);
}

void EditorWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!tools_->mouseDoubleClick(*this, event, canvasPos(event)))
        QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void EditorWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && runsOnDsp()) {
        stopDsp();
        return;
    }
    if (!tools_->keyPress(*this, event)) QAbstractScrollArea::keyPressEvent(event);
}

void EditorWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!tools_->keyRelease(*this, event)) QAbstractScrollArea::keyReleaseEvent(event);
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The position limits follow the window's normal size only.
    const QWidget* outer = parentWidget() ? parentWidget() : this;
    if (!(outer->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        normalSize_ = outer->size();
    updateScrollSteps();
}

void EditorWindow::updateScrollSteps() {
    // A page is what the window shows, in scroll units.
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() / kScrollUnit));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / kScrollUnit));
}

void EditorWindow::scrollContentsBy(int, int) {
    viewport()->update();
}

} // namespace kymata
