// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/faust_export_command.h"

#include "core/export/faust_export.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"

#include <QFileInfo>

namespace kymata {

// Leads the user through exporting the model as a Faust program: choose a file, choose the form,
// write, and report a failure. Nothing is written until both questions are answered, and
// cancelling either one ends the export silently. Success is silent too.
void ExportDocumentAsFaust(QWidget* owner, const Model& model, const SettingsBlock& settings,
                           const QString& documentPath) {
    const QFileInfo document(documentPath);
    // A relative name of no existing file counts as untitled; the dialog then starts with the bare
    // pattern and the program is named from "model".
    const bool titled = document.isAbsolute() || document.exists();
    QString path =
        titled ? document.absolutePath() + QStringLiteral("/*.dsp") : QStringLiteral("*.dsp");
    if (RunFileDialog(owner, kFileSaveTemplate, path) != 1) return;
    const QMessageBox::StandardButton answer = ShowMessageBox(
        owner,
        QStringLiteral("Export a polyphonic instrument (freq, gain and gate, for Faust's "
                       "-nvoices architectures)?\n\nNo writes the model as it renders."),
        QString::fromUtf8(kFaustExportCaption), QMessageBox::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return;
    FaustExportOptions options;
    options.name = FaustModelName(titled ? documentPath.toStdString() : std::string("model"));
    options.instrument = answer == QMessageBox::Yes;
    const FaustExportResult result =
        WriteFaustProgram(path.toStdString(), model, settings, options);
    if (result.error == FaustExportError::kOk) return;
    // A write failure shows its message alone; other errors get a lead-in saying that the model is
    // the cause.
    const QString text = result.error == FaustExportError::kNotWritten
                             ? QString::fromStdString(result.message)
                             : QStringLiteral("The model cannot be exported: ") +
                                   QString::fromStdString(result.message);
    ShowMessageBox(owner, text, QString::fromUtf8(kFaustExportCaption), QMessageBox::Critical);
}

} // namespace kymata
