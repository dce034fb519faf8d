// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's commands that act on the whole document through other
// parts of the program: the render commands, the default graph, the render
// options and the AD/DA converter.
#include "gui/editor/editor_window.h"

#include "core/audio/wave_player.h"
#include "core/dsp/dsp_download.h"
#include "core/engine/engine_arrays.h"
#include "core/engine/silence_reason.h"
#include "core/engine/simulation.h"
#include "core/engine/working_folder.h"
#include "core/model/file_io.h"
#include "core/model/model_check.h"
#include "gui/app/app_state.h"
#include "gui/app/command_ids.h"
#include "gui/app/file_names.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"
#include "gui/audio/show_play_error.h"
#include "gui/dialogs/curve_dialog.h"
#include "gui/dialogs/render_options_dialog.h"
#include "gui/editor/render_services.h"
#include "gui/editor/render_watch.h"
#include "gui/editor/tool_palette.h"
#include "gui/instrument/render_check.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace kymata {

namespace {

using namespace cmd;

// The palette buttons the render commands hold down while they run.
constexpr int kDspButton = 12;
constexpr int kDiskButton = 13;
constexpr int kRamButton = 14;
constexpr int k3dButton = 15;

// The default graph's kind for the graph editor (no link behind it).
constexpr int kDefaultCurveKind = 0;

// The run could not even start (the engine refused the model).
constexpr int kRenderNotStarted = -1;

QString RenderCaption() {
    return QString::fromLatin1(kRenderCaption);
}

} // namespace

// Shows palette button k pressed or released, at once: the work that
// follows keeps the event loop from painting it.
void EditorWindow::showButton(int k, bool pressed) {
    ToolPalette* palette = palette_;
    if (!palette) return;
    if (pressed)
        palette->press(k);
    else
        palette->release(k);
    if (palette->isVisible()) palette->repaint();
}

namespace {

// Holds a palette button down for the life of the object.
class PressedButton {
public:
    PressedButton(EditorWindow& doc, int k) : doc_(&doc), k_(k) { doc.showButton(k, true); }
    ~PressedButton() {
        if (doc_) doc_->showButton(k_, false);
    }
    PressedButton(const PressedButton&) = delete;
    PressedButton& operator=(const PressedButton&) = delete;

private:
    QPointer<EditorWindow> doc_;
    int k_;
};

QString LoadRefusal(LoadResult result) {
    switch (result) {
    case LoadResult::kTooManyMasses:
        return QStringLiteral("The model has more masses than the engine holds.");
    case LoadResult::kTooManyLinks:
        return QStringLiteral("The model has more links than the engine holds.");
    case LoadResult::kBadMassIndex:
        return QStringLiteral("A link or a marker names a mass the model does not have.");
    case LoadResult::kBadSampleRate:
        return QStringLiteral("The sample rate of the render options is 0 Hz.");
    default:
        return QStringLiteral("The model cannot be loaded into the engine.");
    }
}

} // namespace

bool EditorWindow::handleRenderCommand(int number) {
    switch (number) {
    case kDefaultGraph:
        editDefaultGraph();
        return true;
    case kRenderDsp:
        renderOnDsp();
        return true;
    case kAdDa:
        editConverter();
        return true;
    case kRenderOptions:
        editRenderOptions();
        return true;
    case kRenderDisk:
        renderToDisk();
        return true;
    case kRenderRam:
        renderToRamCommand();
        return true;
    case kRender3dView:
        render3dView();
        return true;
    case kInstrument:
        emit instrumentRequested(this);
        return true;
    default:
        return false;
    }
}

void EditorWindow::editDefaultGraph() {
    Curve curve = settings().defaultCurve;
    // Cancel leaves undo and redo as they were.
    if (!EditCurve(this, curve, kDefaultCurveKind)) return;
    takeUndoSnapshot();
    // New links take the default graph; the links there are keep their own.
    document_.setDefaultCurve(curve);
    documentChanged(false);
    emit curveTableToDsp(document_);
    sendModelToDsp();
}

namespace {

// The document whose model the board plays, if any.
QPointer<EditorWindow>& DspRunner() {
    static QPointer<EditorWindow> runner;
    return runner;
}

// The document whose sound plays, if any.
QPointer<EditorWindow>& SoundOwner() {
    static QPointer<EditorWindow> owner;
    return owner;
}

} // namespace

PlayResult EditorWindow::playSound(const std::string& path) {
    if (SoundPlaying()) return kPlayBusy;
    SoundOwner() = this;
    const PlayResult code = PlayRenderedFile(path);
    SoundOwner() = nullptr;
    return code;
}

bool EditorWindow::playsSound() const {
    return SoundPlaying() && SoundOwner() == this;
}

bool EditorWindow::runsOnDsp() const {
    return DspRunner() == this;
}

EditorWindow* EditorWindow::dspRunner() {
    return DspRunner();
}

QString EditorWindow::dspPlayingNote() const {
    QString note = QStringLiteral(" - playing on the DSP");
    const DspRangeClamps clamps = RangeClampsOnDsp(model(), settings());
    if (clamps.any()) {
        const QString what = clamps.lightMasses && clamps.stiffLinks
                                 ? QStringLiteral("light masses and stiff links")
                             : clamps.lightMasses ? QStringLiteral("light masses")
                                                  : QStringLiteral("stiff links");
        note += QStringLiteral(", lower than Return: the board's range clamps %1").arg(what);
    }
    return note + QStringLiteral(" (Space or Escape stops)");
}

void EditorWindow::sendModelToDsp() {
    if (EditorWindow* runner = DspRunner(); runner && runner != this) runner->stopDsp();
    emit modelToDsp(document_);
}

void EditorWindow::renderOnDsp() {
    if (!DspPresent() || model().masses.empty()) return;
    if (runsOnDsp()) {
        stopDsp();
        return;
    }
    {
        PressedButton button(*this, kDspButton);
        emit modelToDsp(document_);
    }
    // What the download sends: a model of two masses and a link at least.
    if (model().masses.count() < 2 || model().links.empty()) return;
    QPointer<EditorWindow> previous = DspRunner();
    DspRunner() = this;
    if (previous) previous->refreshTitle();
    showButton(kDspButton, true);
    refreshTitle();
    SwitchDspSound(true);
}

void EditorWindow::showDspButton() {
    showButton(kDspButton, runsOnDsp());
}

void EditorWindow::stopDsp() {
    if (!runsOnDsp()) return;
    DspRunner() = nullptr;
    SwitchDspSound(false);
    showButton(kDspButton, false);
    refreshTitle();
    emit dspResetRequested();
    emit converterSettingsToDsp(document_);
    emit curveTableToDsp(document_);
}

void EditorWindow::editConverter() {
    if (!DspPresent()) {
        ShowMessageBox(this, QStringLiteral("DSP ist nicht OK !"), QStringLiteral("Fehler"),
                       QMessageBox::Warning);
        return;
    }
    takeUndoSnapshot();
    // The dialog works on the document's settings themselves and sends every
    // change at once, so a closed dialog leaves the document changed either way.
    if (RunConverterDialog(this, settings().converterSettings))
        emit converterSettingsToDsp(document_);
    documentChanged(false);
}

void EditorWindow::editRenderOptions() {
    RenderOptions options = settings().renderOptions;
    const std::string modelPath = isUntitled() ? std::string() : LocalPath(fileName());
    if (!EditRenderOptions(this, options, DspPresent(), modelPath)) return;
    takeUndoSnapshot();
    document_.setRenderOptions(options);
    documentChanged(true);
}

void EditorWindow::renderToRamCommand() {
    if (model().masses.empty() || App().busyRendering) return;
    PressedButton button(*this, kRamButton);
    renderToRam();
}

int EditorWindow::renderToRam() {
    return renderToRam(true);
}

int EditorWindow::renderToRam(bool playIt) {
    if (App().busyRendering) return kRenderOk;
    App().busyRendering = true;
    // A network that would explode is rendered only when the user says so.
    if (needsRender() && !CheckBeforeRender(*this)) {
        App().busyRendering = false;
        return kRenderNotStarted;
    }
    // Events are handled while the model renders and while it plays; the
    // window cannot close meanwhile, but nothing here relies on that.
    QPointer<EditorWindow> self(this);
    const QString name = fileName();
    int result = kRenderOk;
    bool play = true;
    bool silent = false;
    if (needsRender()) {
        RenderWatch watch(this);
        watch.setCursor(RenderCursor::kHourglass);
        EngineArrays* arrays = engineArrays();
        const RenderOptions options = settings().renderOptions;
        std::string badNumber;
        const bool numbersOk = CheckModelNumbers(model(), &badNumber);
        const LoadResult loaded = arrays && numbersOk
                                      ? arrays->loadModel(options.sampleRate, model(), settings())
                                      : LoadResult::kOk;
        // The engine has its own copy now. Cleared before the run, so that a
        // change made while it runs asks for the next render.
        setNeedsRender(false);
        if (!arrays) {
            watch.Finish();
            ShowMessageBox(this, QStringLiteral("Not enough memory to render the model."),
                           RenderCaption(), QMessageBox::Critical);
            result = kRenderNotStarted;
        } else if (!numbersOk) {
            watch.Finish();
            ShowMessageBox(this, QString::fromStdString(badNumber), RenderCaption(),
                           QMessageBox::Critical);
            result = kRenderNotStarted;
        } else if (loaded != LoadResult::kOk) {
            watch.Finish();
            ShowMessageBox(this, LoadRefusal(loaded), RenderCaption(), QMessageBox::Critical);
            result = kRenderNotStarted;
        } else {
            // As the command line does: a model's input file may travel with it.
            const std::string input = InputPathBesideModel(
                options.inputFileString(), isUntitled() ? std::string() : LocalPath(name));
            const SilenceReason silence = WhySilent(model(), settings());
            Simulation simulation(options, *arrays, &watch, name.toStdString(), input);
            simulation.renderToFile();
            watch.Finish();
            result = simulation.report(&watch);
            // A silent sound is not played: the user learns why instead.
            if (result == kRenderOk &&
                (silence != SilenceReason::kNone ||
                 (simulation.maxLeft() == 0 && simulation.maxRight() == 0))) {
                ShowMessageBox(this, QString::fromLatin1(SilenceMessage(silence)), RenderCaption(),
                               QMessageBox::Information);
                silent = true;
            }
        }
        play = result == kRenderOk && !silent;
        silentSound_ = silent;
        if (play && self) emit soundRendered(this, PathFromBytes(TempWavePath().c_str()));
    } else if (silentSound_) {
        // KYMTEMP.WAV holds the same silence: say why again rather than play it.
        ShowMessageBox(this, QString::fromLatin1(SilenceMessage(WhySilent(model(), settings()))),
                       RenderCaption(), QMessageBox::Information);
        play = false;
    }
    if (play && playIt) {
        // The player's result is not the render's: a sound that cannot be
        // played is still rendered (and Render to Disk still copies it).
        const PlayResult code = playSound(TempWavePath());
        ShowPlayError(self, code);
    }
    if (self) self->refreshTitle();
    App().busyRendering = false;
    return result;
}

void EditorWindow::renderToDisk() {
    if (model().masses.empty() || App().busyRendering) return;
    PressedButton button(*this, kDiskButton);
    QString path = StartingPattern(QStringLiteral("*.WAV"), isUntitled() ? QString() : fileName());
    if (RunFileDialog(this, kFileSaveTemplate, path) != 1) return;
    QPointer<EditorWindow> self(this);
    setNeedsRender(true);
    // The file is written first and then played, so that it is there at once.
    if (renderToRam(false) != kRenderOk || !self) return;
    // Rendering cleared needs-render (unless the model changed meanwhile).
    std::string error;
    if (ReplaceFileWithCopy(LocalPath(path), TempWavePath(), &error)) {
        if (!silentSound_ && !App().busyRendering) {
            App().busyRendering = true;
            const PlayResult code = playSound(TempWavePath());
            App().busyRendering = false;
            ShowPlayError(self, code);
        }
        return;
    }
    // The sound is rendered but not where the user wanted it: say so, and let
    // the next render start afresh.
    setNeedsRender(true);
    ShowMessageBox(this,
                   QStringLiteral("The sound could not be written to\n%1\n\n%2")
                       .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(error.c_str())),
                   RenderCaption(), QMessageBox::Critical);
}

void EditorWindow::render3dView() {
    PressedButton button(*this, k3dButton);
    // A view that cannot get its engine tables is not opened, silently.
    emit view3dRequested(this);
}

} // namespace kymata
