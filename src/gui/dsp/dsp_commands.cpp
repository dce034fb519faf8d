#include "gui/dsp/dsp_commands.h"

#include "core/dsp/converter.h"
#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_loader.h"
#include "gui/app/app_state.h"
#include "gui/app/command_ids.h"
#include "gui/app/gallery.h"
#include "gui/app/message_box.h"
#include "gui/app/main_window.h"
#include "gui/dsp/converter_dialog.h"
#include "gui/dsp/dsp_audio_output.h"
#include "gui/dsp/dsp_system.h"
#include "gui/editor/fader.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/render_services.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace kymata {
namespace {

void NotReady() {
    ShowMessageBox(nullptr, QString::fromLatin1(kDspNotReadyText),
                   QString::fromLatin1(kDspNotReadyCaption), QMessageBox::Warning);
}

// The DSP commands of the active document follow the flag.
void ShowDspCommandState(MainWindow& frame) {
    if (!qobject_cast<EditorWindow*>(frame.activeChildWidget())) return;
    frame.setCommandEnabled(cmd::kRenderDsp, DspPresent());
    frame.setCommandEnabled(cmd::kAdDa, DspPresent());
}

} // namespace

QString FindDspProgramFile(const QString& directory) {
    const QString name = QStringLiteral("KYMATA.LOD");
    QDir dir(directory);
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    // File names are case-sensitive here; the program's name is not.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return {};
}

void DspReset(MainWindow& frame, bool quiet) {
    SetDspPresent(false);
    QString path = FindDspProgramFile(frame.programDirectory());
    // An installed program brings its own copy for a start from anywhere.
    if (path.isEmpty() && !InstalledDataDirectory().isEmpty())
        path = FindDspProgramFile(InstalledDataDirectory());
    if (path.isEmpty()) {
        if (!quiet)
            ShowMessageBox(&frame, QString::fromLatin1(kDspFileMissingText),
                           QStringLiteral("Kymata"), QMessageBox::Warning);
        ShowDspCommandState(frame);
        return;
    }
    DspSystem& dsp = DspSystem::Instance();
    bool ok = LoadDspProgram(dsp.host(), QFile::encodeName(path).toStdString());
    SetDspPresent(ok);
    if (ok && dsp.audio()) dsp.audio()->start();
    if (!ok && !quiet)
        ShowMessageBox(&frame, QString::fromLatin1(kDspNotFoundText), QStringLiteral("DSP"),
                       QMessageBox::Warning);
    ShowDspCommandState(frame);
}

void DownloadModelOf(EditorWindow& window) {
    if (!DspPresent()) return;
    DownloadModel(DspSystem::Instance().host(), window.model(), window.settings());
}

void DownloadCurveTableOf(EditorWindow& window) {
    if (!DspPresent()) return;
    DownloadCurveTable(DspSystem::Instance().host(), window.settings().defaultCurve);
}

void ApplyConverterSettingsOf(EditorWindow& window) {
    if (!DspPresent()) return;
    ApplyConverterSettings(DspSystem::Instance().host(), window.settings().converterSettings,
                           NotReady);
}

void SendFaderValue(int parameter, double v) {
    if (!DspPresent()) return;
    DspHost& host = DspSystem::Instance().host();
    host.SendHostCommand(parameter & 0xFF);
    host.SendWordOrBeep(ToDspFraction(v));
}

void InstallDspCommands(MainWindow& frame) {
    // Real ports that could not be had: say so once the window is up (the
    // program runs on without a board).
    const QString portsError = DspSystem::Instance().openError();
    if (!portsError.isEmpty()) {
        QTimer::singleShot(0, &frame, [&frame, portsError] {
            ShowMessageBox(
                &frame,
                QStringLiteral("The DSP board's I/O ports cannot be used:\n%1").arg(portsError),
                QStringLiteral("DSP"), QMessageBox::Warning);
        });
    }
    frame.setDspResetHandler([](MainWindow& f, bool quiet) { DspReset(f, quiet); });
    Fader::SetDspSender(SendFaderValue);
    // Render on DSP (802) and AD/DA (803) are the editor's own commands; they
    // reach the board through this dialog and the hooks below. The dialog
    // sends every change at once.
    SetConverterDialogRunner([](QWidget* parent, ConverterSettings& settings) {
        ConverterDialog dialog(
            settings,
            [&settings] {
                if (DspPresent())
                    ApplyConverterSettings(DspSystem::Instance().host(), settings, NotReady);
            },
            parent);
        return dialog.exec() == QDialog::Accepted;
    });
    EditorWindow::Hooks& hooks = EditorWindow::hooks();
    hooks.downloadModel = DownloadModelOf;
    hooks.downloadCurveTable = DownloadCurveTableOf;
    hooks.applyConverterSettings = ApplyConverterSettingsOf;
}

} // namespace kymata
