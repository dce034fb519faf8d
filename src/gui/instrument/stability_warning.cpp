// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/stability_warning.h"

#include "core/analysis/notes.h"
#include "gui/app/message_box.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <future>

namespace kymata {

ModeAnalysis AnalyseModesWaiting(const Model& model, const SettingsBlock& settings, double fs) {
    // The copies belong to the worker: the caller's model may change while it
    // waits (an event it lets through may edit it).
    auto job = std::async(std::launch::async, [copy = model, block = settings, fs] {
        return AnalyseModes(copy, block, fs);
    });
    // Most networks take a few milliseconds: no events run in between then, so
    // the command stays one step. A large one keeps the windows painting.
    if (job.wait_for(std::chrono::milliseconds(150)) != std::future_status::ready) {
        while (job.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return job.get();
}

QString UnstableText(const ModeAnalysis& analysis, const Model& model) {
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
        line[0] = line[0].toUpper();
        text += QStringLiteral("\n") + line + QStringLiteral(".");
    }
    // Every rate above the bound is stable: name the first whole one.
    const auto lowest = static_cast<long long>(std::floor(analysis.minStableSampleRate)) + 1;
    text += QStringLiteral("\nThe lowest stable sample rate is %1 Hz.").arg(lowest);
    return text;
}

bool ConfirmStableNetwork(QWidget* owner, const ModeAnalysis& analysis, const Model& model,
                          const QString& caption) {
    if (analysis.stable) return true;
    const QMessageBox::StandardButton answer =
        ShowMessageBox(owner, UnstableText(analysis, model), caption, QMessageBox::Warning,
                       QMessageBox::Yes | QMessageBox::Cancel, QString(),
                       {{QMessageBox::Yes, QStringLiteral("Render anyway")}});
    return answer == QMessageBox::Yes;
}

QString FundamentalText(const ModeAnalysis& analysis, double a4) {
    if (!analysis.hasFreeMass) return QStringLiteral("No mass moves");
    if (!analysis.hasLinearFundamental) return QStringLiteral("No linear fundamental");
    return QStringLiteral("Fundamental: %1 Hz, %2")
        .arg(analysis.fundamentalHz, 0, 'f', 2)
        .arg(QString::fromStdString(NoteWithCents(analysis.fundamentalHz, a4)));
}

} // namespace kymata
