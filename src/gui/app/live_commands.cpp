// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/live_commands.h"

#include "core/model/model_check.h"
#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "gui/editor/editor_window.h"
#include "gui/instrument/instrument_window.h"
#include "gui/instrument/live_player.h"
#include "gui/instrument/render_check.h"
#include "gui/instrument/sound_window.h"
#include "gui/instrument/stability_warning.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>
#include <span>

namespace kymata {

namespace {

// A window that edits no document: the menus offer only what it passes on.
void ShowOnlyPassedCommands(MainWindow& frame, std::span<const int> commands, bool hasDocument) {
    frame.setDocumentGroupEnabled(false);
    frame.set3dGroupEnabled(false);
    for (int n : commands)
        frame.setCommandEnabled(n, hasDocument);
}

} // namespace

SoundWindow* SoundWindowOf(const EditorWindow& doc, MainWindow& frame) {
    for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList())
        if (auto* sound = qobject_cast<SoundWindow*>(sub->widget()))
            if (sound->document() == &doc) return sound;
    return nullptr;
}

SoundWindow* ShowRenderedSound(EditorWindow& doc, MainWindow& frame, const QString& path) {
    SoundWindow* sound = SoundWindowOf(doc, frame);
    if (!sound) {
        // The window the render was asked from: the document, or the
        // Instrument window that passed it on.
        QPointer<QMdiSubWindow> asking = frame.mdiArea()->currentSubWindow();
        sound = new SoundWindow(&doc, doc.fileName());
        QObject::connect(sound, &SoundWindow::activated, &frame, [&frame, s = QPointer(sound)] {
            if (s) ShowOnlyPassedCommands(frame, SoundWindow::documentCommands(), s->document());
        });
        QMdiSubWindow* window = frame.addChild(sound);
        // The sound belongs to the document and goes with it.
        QObject::connect(&doc, &QObject::destroyed, window, &QWidget::close);
        // It stays active. Activating a document marks it in need of
        // rendering, which this one, just rendered, is not.
        const bool needsRender = doc.needsRender();
        if (!asking) asking = qobject_cast<QMdiSubWindow*>(doc.parentWidget());
        if (asking) frame.mdiArea()->setActiveSubWindow(asking);
        doc.setNeedsRender(needsRender);
        // In the far corner of the area and in front, so that it is seen
        // beside the document that keeps the keys.
        const QSize area = frame.mdiArea()->viewport()->size();
        window->move(std::max(0, area.width() - window->width()),
                     std::max(0, area.height() - window->height()));
        window->raise();
    }
    sound->loadFile(path);
    if (const ModeAnalysis* modes = LastRenderAnalysis(doc))
        sound->setModes(modes->frequenciesHz, FundamentalText(*modes), modes->heardWeights);
    return sound;
}

InstrumentWindow* InstrumentWindowOf(MainWindow& frame) {
    for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList())
        if (auto* w = qobject_cast<InstrumentWindow*>(sub->widget())) return w;
    return nullptr;
}

InstrumentWindow* OpenInstrumentWindow(EditorWindow& doc, MainWindow& frame, bool soundOutput) {
    QPointer<EditorWindow> self(&doc);
    // A model with numbers the engine cannot use is refused by the
    // preparation, which the window then shows.
    if (CheckModelNumbers(doc.model(), nullptr)) {
        const ModeAnalysis analysis =
            AnalyseModesWaiting(doc.model(), doc.settings(), LivePlayer::kSampleRate);
        if (!self || !ConfirmStableNetwork(&doc, analysis, doc.model(), doc.settings(),
                                           QStringLiteral("Instrument"), [self, analysis] {
                                               if (self) SelectCulprits(*self, analysis);
                                           }))
            return nullptr;
    }
    InstrumentWindow* window = InstrumentWindowOf(frame);
    if (window) {
        window->follow(&doc);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            frame.mdiArea()->setActiveSubWindow(sub);
        return window;
    }
    window = new InstrumentWindow(soundOutput);
    window->follow(&doc);
    QPointer<InstrumentWindow> w(window);
    QObject::connect(window, &InstrumentWindow::activated, &frame, [&frame, w] {
        if (!w) return;
        ShowOnlyPassedCommands(frame, InstrumentWindow::documentCommands(), w->document());
        frame.setCommandEnabled(cmd::kInstrument, true);
    });
    // It plays the document last worked on, and keeps it while the user turns
    // to this window, a view or a Sound window.
    QObject::connect(frame.mdiArea(), &QMdiArea::subWindowActivated, window,
                     [w](QMdiSubWindow* sub) {
                         if (!w || !sub) return;
                         if (auto* d = qobject_cast<EditorWindow*>(sub->widget())) w->follow(d);
                     });
    QMdiSubWindow* sub = frame.addChild(window);
    // As large as its lines and keys need, not a document's share of the area.
    sub->resize(sub->sizeHint().expandedTo(QSize(640, 0)));
    return window;
}

} // namespace kymata
