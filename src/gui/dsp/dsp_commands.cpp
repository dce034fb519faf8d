// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dsp/dsp_commands.h"

#include "core/dsp/converter.h"
#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_loader.h"
#include "core/editor/document.h"
#include "gui/app/app_state.h"
#include "gui/app/file_names.h"
#include "gui/app/gallery.h"
#include "gui/app/message_box.h"
#include "gui/dsp/converter_dialog.h"
#include "gui/dsp/dsp_audio_output.h"
#include "gui/dsp/dsp_system.h"

#include <QDir>
#include <QFileInfo>

namespace kymata {
namespace {

// The string is built on the first call and stays empty until SetLastResortDspProgramDirectory
// assigns through the returned reference; DspReset takes empty as no such folder.
QString& LastResortDirectory() {
    static QString directory;
    return directory;
}

// Handed to ApplyConverterSettings as a callback without arguments, so it has no window to name as
// the message's owner.
void NotReady() {
    ShowMessageBox(nullptr, QString::fromLatin1(kDspNotReadyText),
                   QString::fromLatin1(kDspNotReadyCaption), QMessageBox::Warning);
}

} // namespace

QString FindDspProgramFile(const QString& directory) {
    const QString name = QStringLiteral("KYMATA.LOD");
    QDir dir(directory);
    // The exact spelling is tried first, so where KYMATA.LOD and kymata.lod lie side by side the
    // listing order cannot pick the other one.
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    // File names are case-sensitive here; the program's name is not.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return {};
}

void DspReset(const QString& programDirectory, QWidget* owner, bool quiet) {
    // Cleared before the search, so the early return for a missing file leaves the flag down and
    // the senders below do nothing.
    SetDspPresent(false);
    QString path = FindDspProgramFile(programDirectory);
    // An installed program brings its own copy for a start from anywhere.
    if (path.isEmpty() && !InstalledDataDirectory().isEmpty())
        path = FindDspProgramFile(InstalledDataDirectory());
    if (path.isEmpty() && !LastResortDirectory().isEmpty())
        path = FindDspProgramFile(LastResortDirectory());
    if (path.isEmpty()) {
        if (!quiet)
            ShowMessageBox(owner, QString::fromLatin1(kDspFileMissingText),
                           QStringLiteral("Kymata"), QMessageBox::Warning);
        return;
    }
    // On first use Instance() starts the system, which sets the DSP-present flag from its own
    // board scan; the load result must therefore be written to the flag after this.
    DspSystem& dsp = DspSystem::Instance();
    bool ok = LoadDspProgram(dsp.host(), LocalPath(path));
    SetDspPresent(ok);
    // audio() is null for a board that is not emulated and for a silent start. The output starts
    // only once a program has been loaded.
    if (ok && dsp.audio()) dsp.audio()->start();
    if (!ok && !quiet)
        ShowMessageBox(owner, QString::fromLatin1(kDspNotFoundText), QStringLiteral("DSP"),
                       QMessageBox::Warning);
}

void SetLastResortDspProgramDirectory(const QString& directory) {
    LastResortDirectory() = directory;
}

void DownloadModelOf(const Document& document) {
    // Tested before Instance(), so that a document sent while no board is present does not start
    // the system as a side effect. The other senders keep the same order.
    if (!DspPresent()) return;
    DownloadModel(DspSystem::Instance().host(), document.model(), document.settings());
}

void DownloadCurveTableOf(const Document& document) {
    if (!DspPresent()) return;
    DownloadCurveTable(DspSystem::Instance().host(), document.settings().defaultCurve);
}

void ApplyConverterSettingsOf(const Document& document) {
    if (!DspPresent()) return;
    ApplyConverterSettings(DspSystem::Instance().host(), document.settings().converterSettings,
                           NotReady);
}

bool RunDspConverterDialog(QWidget* parent, ConverterSettings& settings) {
    // The callback holds settings by reference and sends the values they have at that moment. It
    // tests the flag on each call, so the dialog also works without a board.
    ConverterDialog dialog(
        settings,
        [&settings] {
            if (DspPresent())
                ApplyConverterSettings(DspSystem::Instance().host(), settings, NotReady);
        },
        parent);
    return dialog.exec() == QDialog::Accepted;
}

void SendFaderValue(int parameter, double v) {
    if (!DspPresent()) return;
    DspHost& host = DspSystem::Instance().host();
    // The command goes out before its value. The mask keeps the low eight bits: 29 stays 29, while
    // 285 would also become 29.
    host.sendHostCommand(parameter & 0xFF);
    host.sendWordOrBeep(ToDspFraction(v));
}

} // namespace kymata
