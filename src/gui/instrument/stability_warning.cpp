// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/stability_warning.h"

#include "core/analysis/notes.h"
#include "core/analysis/stable_stiffness.h"
#include "gui/app/message_box.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <future>

namespace kymata {

namespace {

// Runs work on a worker thread and waits for its result. Most networks take a
// few milliseconds: no events run in between then, so the command stays one
// step. A large one keeps the windows painting.
template <typename Work> auto Waiting(Work work) {
    // launch::async is required: a deferred job would never report ready, and the loop below would
    // spin forever.
    auto job = std::async(std::launch::async, std::move(work));
    // A job of 40 ms returns from this first wait with no event handled. One of 400 ms blocks for
    // 150 ms and then lets events through about every 5 ms. User input is held back meanwhile, so
    // no second command can be started by key or mouse.
    if (job.wait_for(std::chrono::milliseconds(150)) != std::future_status::ready) {
        while (job.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // An exception thrown by the work comes out here, on the caller's thread.
    return job.get();
}

} // namespace

ModeAnalysis AnalyseModesWaiting(const Model& model, const SettingsBlock& settings, double fs) {
    // The copies belong to the worker: the caller's model may change while it
    // waits (an event it lets through may edit it).
    return Waiting(
        [copy = model, block = settings, fs] { return AnalyseHeardModes(copy, block, fs); });
}

std::optional<double> StableStiffnessWaiting(const Model& model, const SettingsBlock& settings,
                                             const ModeAnalysis& unstable) {
    // All three arguments are copied for the reason given in AnalyseModesWaiting: events handled
    // during the wait may change the originals.
    return Waiting([copy = model, block = settings, unstable] {
        return StableStiffness(copy, block, unstable);
    });
}

// A negative index in the analysis means that there is no such culprit. The link's index is also
// checked against the model, because its masses and stiffness are read from there; the mass is
// merely named by its number, so it needs no lookup.
QString UnstableText(const ModeAnalysis& analysis, const Model& model,
                     std::optional<double> stableStiffness) {
    QStringList culprits;
    const int l = analysis.stiffestLink;
    if (l >= 0 && l < model.links.count())
        culprits << QStringLiteral("stiffest link: link %1 (masses %2 and %3)")
                        .arg(l)
                        .arg(model.links[l].massA)
                        .arg(model.links[l].massB);
    if (analysis.stiffestMass >= 0)
        culprits << QStringLiteral("stiffest mass: mass %1").arg(analysis.stiffestMass);
    QString text =
        QStringLiteral("The network is unstable at %1 Hz: its sound would grow without bound.")
            .arg(std::lround(analysis.sampleRate));
    if (!culprits.isEmpty()) {
        QString line = culprits.join(QStringLiteral("; "));
        // The line may begin with either culprit, so the capital is set after joining. An example
        // is "Stiffest link: link 3 (masses 1 and 2); stiffest mass: mass 2."
        line[0] = line[0].toUpper();
        text += QStringLiteral("\n") + line + QStringLiteral(".");
    }
    // Every rate above the bound is stable: name the first whole one.
    const auto lowest = static_cast<long long>(std::floor(analysis.minStableSampleRate)) + 1;
    // The bound itself is excluded, which is why floor plus one is used and not ceil: a bound of
    // 47999.3 gives 48000, but exactly 48000.0 gives 48001.
    text += QStringLiteral("\nThe lowest stable sample rate is %1 Hz.").arg(lowest);
    if (stableStiffness && l >= 0 && l < model.links.count())
        text += QStringLiteral("\nAt %1 Hz link %2 is stable with a stiffness of at most %3 N/m "
                               "(it has %4 N/m).")
                    .arg(std::lround(analysis.sampleRate))
                    .arg(l)
                    .arg(*stableStiffness, 0, 'g', 4)
                    .arg(model.links[l].stiffness, 0, 'g', 6);
    return text;
}

// Returns true without a message for a stable analysis. Otherwise it first waits for the stiffness
// that UnstableText is to suggest, then asks. "Render anyway" alone gives true; cancelling and
// selecting the culprits both give false, so after a selection the caller's command does not go
// on.
bool ConfirmStableNetwork(QWidget* owner, const ModeAnalysis& analysis, const Model& model,
                          const SettingsBlock& settings, const QString& caption,
                          const std::function<void()>& selectCulprits) {
    if (analysis.stable) return true;
    const std::optional<double> stiffness = StableStiffnessWaiting(model, settings, analysis);
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::Cancel;
    ButtonTexts texts = {{QMessageBox::Yes, QStringLiteral("Render anyway")}};
    // What the advice names can be selected, to be softened or made heavier.
    QStringList named;
    // Both indices are checked against the model here, since these are the items offered for
    // selection. Without a callback or a valid item the extra button is left out.
    if (analysis.stiffestLink >= 0 && analysis.stiffestLink < model.links.count())
        named << QStringLiteral("link %1").arg(analysis.stiffestLink);
    if (analysis.stiffestMass >= 0 && analysis.stiffestMass < model.masses.count())
        named << QStringLiteral("mass %1").arg(analysis.stiffestMass);
    if (selectCulprits && !named.isEmpty()) {
        buttons |= QMessageBox::Retry;
        // With both culprits the button reads, for example, "Select link 3 and mass 2".
        texts.append({QMessageBox::Retry,
                      QStringLiteral("Select %1").arg(named.join(QStringLiteral(" and ")))});
    }
    const QMessageBox::StandardButton answer =
        ShowMessageBox(owner, UnstableText(analysis, model, stiffness), caption,
                       QMessageBox::Warning, buttons, QString(), texts);
    // The selection is made once the box has been answered, so the user returns to the editor with
    // the culprits already marked.
    if (answer == QMessageBox::Retry && selectCulprits) selectCulprits();
    return answer == QMessageBox::Yes;
}

// The two flags are tested before fundamentalHz is used, so a frequency is printed just when the
// analysis reports a fundamental. a4 is the reference pitch in Hz for the note name and its cents,
// and does not affect the frequency shown.
QString FundamentalText(const ModeAnalysis& analysis, double a4) {
    if (!analysis.hasFreeMass) return QStringLiteral("No mass moves");
    if (!analysis.hasLinearFundamental) return QStringLiteral("No linear fundamental");
    return QStringLiteral("Fundamental: %1 Hz, %2")
        .arg(analysis.fundamentalHz, 0, 'f', 2)
        .arg(QString::fromStdString(NoteWithCents(analysis.fundamentalHz, a4)));
}

} // namespace kymata
