// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/render_check.h"

#include "core/model/model_check.h"
#include "gui/editor/editor_window.h"
#include "gui/instrument/stability_warning.h"

#include <QHash>
#include <QPointer>

namespace kymata {

namespace {

// Analyses a document's network before a render, lets the user decide whether to go on, and keeps
// the latest analysis per window. CheckBeforeRender stores its result in this map before it asks,
// so LastRenderAnalysis finds it even after a cancel. Entries are keyed by window address and
// removed when the window is destroyed.
QHash<const EditorWindow*, ModeAnalysis>& LastAnalysis() {
    static QHash<const EditorWindow*, ModeAnalysis> analyses;
    return analyses;
}

} // namespace

void SelectCulprits(EditorWindow& doc, const ModeAnalysis& analysis) {
    Model& model = doc.model();
    doc.document().deselectAll();
    // An index outside the model's present range selects nothing.
    if (analysis.stiffestLink >= 0 && analysis.stiffestLink < model.links.count())
        model.links[analysis.stiffestLink].selected = 1;
    if (analysis.stiffestMass >= 0 && analysis.stiffestMass < model.masses.count())
        model.masses[analysis.stiffestMass].selected = 1;
    doc.viewport()->update();
}

bool CheckBeforeRender(EditorWindow& doc) {
    const double fs = doc.settings().renderOptions.sampleRate;
    // The render refuses a zero rate and numbers it cannot compute with, each
    // with its own message.
    if (fs <= 0.0 || !CheckModelNumbers(doc.model(), nullptr)) return true;
    const ModeAnalysis analysis = AnalyseModesWaiting(doc.model(), doc.settings(), fs);
    // Connected only while the window has no entry, so repeated checks do not pile up handlers.
    if (!LastAnalysis().contains(&doc))
        QObject::connect(&doc, &QObject::destroyed, [key = &doc] { LastAnalysis().remove(key); });
    LastAnalysis().insert(&doc, analysis);
    // Becomes null if the window is destroyed while the question is open.
    QPointer<EditorWindow> self(&doc);
    const bool go = ConfirmStableNetwork(&doc, analysis, doc.model(), doc.settings(),
                                         QStringLiteral("Render"), [self, analysis] {
                                             if (self) SelectCulprits(*self, analysis);
                                         });
    if (go) return true;
    // Cancelled too, the culprits are selected, ready to be changed.
    if (self) SelectCulprits(doc, analysis);
    return false;
}

// The pointer leads into the shared map, so use it before another check inserts or a window goes.
const ModeAnalysis* LastRenderAnalysis(const EditorWindow& doc) {
    auto it = LastAnalysis().constFind(&doc);
    return it == LastAnalysis().constEnd() ? nullptr : &*it;
}

} // namespace kymata
