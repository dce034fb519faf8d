// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/editor_window.h"

#include "core/model/file_io.h"
#include "gui/app/file_names.h"

#include "core/analysis/mode_report.h"
#include "core/audio/wave_player.h"
#include "core/model/file_result.h"
#include "core/model/model_check.h"
#include "gui/app/app_state.h"
#include "gui/app/command_ids.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"
#include "gui/editor/model_painter.h"
#include "gui/editor/tool_palette.h"
#include "gui/editor/tools/tool_dispatcher.h"
#include "gui/instrument/stability_warning.h"
#include "gui/model/info_dialog.h"
#include "gui/view3d/view3d_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <fstream>
#include <utility>

namespace kymata {

namespace {

using namespace cmd;

// The commands an editor window answers: they never reach the frame, even
// when the window does nothing with them.
bool IsEditorCommand(int number) {
    if (number == kUndo || number == kRedo || number == kClearKey) return true;
    return std::find(std::begin(kDocumentGroup), std::end(kDocumentGroup), number) !=
           std::end(kDocumentGroup);
}

} // namespace

EditorWindow::EditorWindow(const QString& fileName, Clipboard& clipboard,
                           EngineArrays* engineArrays, ToolPalette* palette)
    : QAbstractScrollArea(nullptr), fileName_(fileName), clipboard_(clipboard),
      engineArrays_(engineArrays), palette_(palette) {
    // With this attribute off, closing the widget only hides it; deleting it is left to whoever
    // owns it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The bars count units, not pixels: 100 units of 10 pixels let the origin move from 0 to 1000
    // pixels each way.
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
    // Without tracking, Qt reports mouse moves only while a button is held, and the tools would
    // not see the pointer hover.
    viewport()->setMouseTracking(true);
    resize(480, 320);

    // The paint, mouse and key handlers use tools_ without a null check, so it must exist before
    // the window is shown.
    tools_ = std::make_unique<ToolDispatcher>();
    refreshTitle();
}

void EditorWindow::open() {
    if (isUntitled())
        emit curveTableToDsp(document_);
    else
        load();
    refreshTitle();

    ++App().openEditorCount;
    // counted_ records that this window was added, so the destructor takes back only what open()
    // put in: a window destroyed without being opened leaves the count alone.
    counted_ = true;
    emit openEditorsChanged();
}

EditorWindow::~EditorWindow() {
    closeViews();
    if (counted_) {
        --App().openEditorCount;
        emit openEditorsChanged();
    }
}

void EditorWindow::load() {
    // By the name's own bytes: QFileInfo would look for a name that is not
    // UTF-8 under other bytes. A file that is gone or not ours to read leaves
    // the window empty.
    const std::string local = LocalPath(fileName_);
    const FileResult loaded =
        KindOfPath(local) != PathKind::kRegular || !std::ifstream(local, std::ios::binary)
            ? FileRefused(FileError::kCannotOpen, "The file cannot be opened.")
            : document_.load(local);
    if (!loaded) {
        if (loaded.code == FileError::kForeign) {
            ShowMessageBox(this, QString::fromLocal8Bit(loaded.message.c_str()),
                           QStringLiteral("Error"), QMessageBox::Critical, QMessageBox::Ok,
                           QDir::toNativeSeparators(fileName_));
        } else {
            ShowMessageBox(this,
                           QStringLiteral("%1\n\n%2")
                               .arg(QDir::toNativeSeparators(fileName_),
                                    QString::fromLocal8Bit(loaded.message.c_str())),
                           QStringLiteral("Error"), QMessageBox::Critical);
        }
        fileName_ = QString::fromLatin1(kUntitled);
        loadFailed_ = true;
    }
    viewport()->update();
    applyMenuStates();
    // The board takes the model, but a model opened is not heard until the
    // user asks (Render on DSP): whatever played there stops.
    if (EditorWindow* runner = dspRunner(); runner && runner != this) runner->stopDsp();
    emit converterSettingsToDsp(document_);
    emit modelToDsp(document_);
    emit curveTableToDsp(document_);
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
    if (handleEditCommand(number)) return true;
    if (handleRenderCommand(number)) return true;
    return IsEditorCommand(number);
}

bool EditorWindow::save() {
    if (isUntitled()) return saveAs();
    return writeTo(fileName_);
}

bool EditorWindow::saveAs() {
    QString path = StartingPattern(QStringLiteral("*.KYM"), isUntitled() ? QString() : fileName_);
    if (RunFileDialog(this, kFileSaveTemplate, path) != 1) return false;
    // The views show the document under its old name; they go first.
    closeViews();
    if (!writeTo(path)) return false;
    emit savedAs(path);
    return true;
}

bool EditorWindow::writeTo(const QString& path) {
    std::string error;
    if (!document_.save(LocalPath(path), &error)) {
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
    // The document's own sound stops with it; a render running, or another
    // document's sound, keeps it open.
    if (playsSound())
        StopPlaying();
    else if (App().busyRendering || SoundPlaying())
        return false;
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
    // An approval given through approveClose() skips canClose() altogether, including the refusal
    // during a render. The flag is not reset here, so a second close event does not ask again.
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
    document_.takeUndoSnapshot();
    applyMenuStates();
}

void EditorWindow::documentChanged(bool soundChanged) {
    viewport()->update();
    document_.finishChange(soundChanged);
    if (soundChanged) setNeedsRender(true);
    applyMenuStates();
    if (soundChanged) emit this->soundChanged();
}

void EditorWindow::refreshTitle() {
    QString title = document_.modified() ? fileName_ + QStringLiteral(" *") : fileName_;
    if (runsOnDsp()) title += dspPlayingNote();
    if (windowTitle() != title) setWindowTitle(title);
}

void EditorWindow::setNeedsRender(bool needsRender) {
    document_.setNeedsRender(needsRender);
    // Every change passes here (the faders too): the title follows the flag,
    // except while a render shows its progress there.
    if (!App().busyRendering) refreshTitle();
    // Sent even when the flag already had this value, so setting it again brings the receivers up
    // to date, as childActivated() does after a switch between documents.
    emit needsRenderChanged(needsRender);
}

void EditorWindow::applyMenuStates() {
    if (!App().busyRendering) refreshTitle();
    emit commandChecked(kSnapToGrid, settings().snapToGrid != 0);
    emit commandChecked(kShowF0, settings().showF0 != 0);
    emit commandEnabled(kRenderDsp, DspPresent());
    emit commandEnabled(kAdDa, DspPresent());
    emit commandEnabled(kUndo, undoAvailable());
    emit commandEnabled(kRedo, redoAvailable());
}

// activated() goes first because it brings up the document's menus, and the states sent next are
// meant for them.
void EditorWindow::childActivated() {
    emit activated();
    applyMenuStates();
    emit converterSettingsToDsp(document_);
    showDspButton();
    // KYMTEMP.WAV may hold another document's sound now.
    setNeedsRender(true);
}

void EditorWindow::faderMoved(int fader, double value) {
    if (!document_.applyFader(fader, value)) return;
    setNeedsRender(true);
    viewport()->update();
}

void EditorWindow::toggleSnapToGrid() {
    document_.toggleSnapToGrid();
    applyMenuStates();
    viewport()->update();
}

void EditorWindow::toggleShowF0() {
    document_.toggleShowF0();
    applyMenuStates();
    viewport()->update();
}

void EditorWindow::showInfo() {
    // The same words as kymata-cli info: the fundamental and the stability at
    // the render's rate, or why there is no fundamental.
    QString fundamental;
    QString stability;
    std::string badNumber;
    const int rate = settings().renderOptions.sampleRate;
    QPointer<EditorWindow> self(this);
    if (!CheckModelNumbers(model(), &badNumber)) {
        fundamental = QStringLiteral("none (%1)").arg(QString::fromStdString(badNumber));
    } else if (rate > 0) {
        const ModeAnalysis modes = AnalyseModesWaiting(model(), settings(), rate);
        if (!self) return;
        fundamental = QString::fromStdString(FundamentalReport(modes));
        stability = QString::fromStdString(StabilityVerdict(modes));
    }
    // Owned by the main window, as every dialog of the frame.
    InfoDialog dialog(model().masses.count(), model().links.count(), fundamental, stability,
                      window());
    dialog.exec();
}

void EditorWindow::clearSelection() {
    document_.deselectAll();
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
    // The window's client area, as large as the page takes it with its
    // proportions kept: masses stay round and texts keep their width.
    const QSize client = viewport()->size();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    painter.setWindow(0, 0, client.width(), client.height());
    painter.setViewport(FitKeepingProportions(client, page.size()));
    painter.setClipRect(0, 0, client.width(), client.height());
    // Text elements keep their canvas size on the page (and their measured
    // extent): the canvas font in canvas pixels, not in the printer's points.
    QFont font = viewport()->font();
    font.setPixelSize(QFontInfo(font).pixelSize());
    painter.setFont(font);
    // On white paper texts have a white ground, not the canvas's grey.
    PaintModel(painter, model(), settings(), scrollOrigin(), Qt::white);
    return painter.end();
}

// --- views, painting, input -------------------------------------------------

void EditorWindow::registerView(QWidget* view) {
    // A view that was destroyed leaves a null QPointer behind; these are dropped first so the list
    // does not grow with dead entries.
    views_.removeAll(nullptr);
    if (view && !views_.contains(view)) views_.append(view);
}

void EditorWindow::closeViews() {
    // 3D views of this document in its MDI area (their document is this
    // window). While this window's own subwindow is being destroyed it is
    // listed still, but is no QMdiSubWindow any more: it must not be touched
    // as one.
    QMdiArea* area = nullptr;
    // Stops at the nearest MDI area above this window. Without one the list below is empty and
    // only the registered views are closed.
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QMdiArea*>(w);
    const QList<QMdiSubWindow*> windows = area ? area->subWindowList() : QList<QMdiSubWindow*>();
    for (QMdiSubWindow* window : windows) {
        // qobject_cast asks the object what it is now. Once the subwindow's own destructor has
        // run, only its base class is left and the cast gives null.
        QObject* object = window;
        if (!qobject_cast<QMdiSubWindow*>(object)) continue;
        auto* view = qobject_cast<View3dWindow*>(window->widget());
        // Destroyed at once: the model they show goes next.
        if (view && view->document() == this) delete window;
    }
    // The member is emptied before anything closes, so code that runs during a close and calls
    // back into registerView() or closeViews() cannot alter the list being walked.
    const QList<QPointer<QWidget>> views = std::exchange(views_, {});
    for (const QPointer<QWidget>& view : views) {
        if (!view) continue;
        // Approved beforehand so that the view does not refuse or ask. ChildWindow is an interface
        // beside the widget base, hence dynamic_cast instead of qobject_cast.
        if (auto* child = dynamic_cast<ChildWindow*>(view.data())) child->approveClose();
        // The subwindow deletes itself, and the view with it.
        if (auto* window = qobject_cast<QMdiSubWindow*>(view->parentWidget()))
            window->close();
        else
            view->close();
    }
}

// Converts bar units to pixels: bars at 12 and 3 give the origin (120, 30).
QPoint EditorWindow::scrollOrigin() const {
    return QPoint(horizontalScrollBar()->value() * kScrollUnit,
                  verticalScrollBar()->value() * kScrollUnit);
}

void EditorWindow::paintDocument(QPainter& painter) {
    PaintModel(painter, model(), settings(), scrollOrigin());
}

// Based on the normal size, so maximising the window does not widen the limits: a normal size of
// 480 x 320 gives 1440 x 1240.
QSize EditorWindow::positionLimits() const {
    const QSize normal = normalSize();
    return {normal.width() + 960, normal.height() + 920};
}

QScrollBar* EditorWindow::scrollBar(Qt::Orientation orientation) const {
    return orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

int EditorWindow::selectedTool() const {
    // palette_ is a QPointer and turns null if the palette is destroyed; that case and a palette
    // with no tool chosen (0) both fall back to the select tool.
    if (!palette_) return kToolSelect;
    const int tool = palette_->selectedTool();
    return tool == 0 ? kToolSelect : tool;
}

void EditorWindow::selectTool(int tool) {
    if (palette_) palette_->selectTool(tool);
}

void EditorWindow::renderOnClick() {
    if (settings().renderOptions.renderOnClick == 0) return;
    sendModelToDsp();
}

void EditorWindow::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    paintDocument(painter);
    tools_->paintOverlay(*this, painter);
}

// Events arrive in viewport pixels. A click at (25, 30) with the origin at (120, 0) is canvas
// position (145, 30).
QPoint EditorWindow::canvasPos(QMouseEvent* event) const {
    return event->position().toPoint() + scrollOrigin();
}

void EditorWindow::mousePressEvent(QMouseEvent* event) {
    // Key events go to the widget with the focus, so a click on the canvas makes sure the tools
    // get the keys that follow.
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
    // Tested before the tools see the key, so Escape stops the board first; when this document is
    // not playing, Escape reaches the tools as usual.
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
    // The state is read from the enclosing subwindow, which is what gets minimised or maximised.
    // In those states the last normal size is kept; until one is recorded, normalSize() falls back
    // to the current size.
    if (!(outer->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        normalSize_ = outer->size();
    updateScrollSteps();
}

// A viewport 320 pixels high gives a page of 32 units. Below 10 pixels the division gives 0, and
// the minimum of 1 keeps paging from standing still.
void EditorWindow::updateScrollSteps() {
    // A page is what the window shows, in scroll units.
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() / kScrollUnit));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / kScrollUnit));
}

// The distances are not needed: the whole viewport is repainted, and paintDocument() reads the new
// origin from the bars.
void EditorWindow::scrollContentsBy(int, int) {
    viewport()->update();
}

} // namespace kymata
