// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/dsp_setup.h"

#include "core/dsp/emulated_board.h"

#include "gui/app/main_window.h"
#include "gui/app/message_box.h"
#include "gui/dsp/dsp_commands.h"
#include "gui/dsp/dsp_system.h"
#include "gui/editor/fader.h"
#include "gui/editor/render_services.h"

#include <QTimer>

namespace kymata {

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
    frame.setDspResetHandler(
        [](MainWindow& f, bool quiet) { DspReset(f.programDirectory(), &f, quiet); });
    Fader::SetDspSender(SendFaderValue);
    // The emulated board is heard only while a document plays on it (Render
    // on DSP): opening a model downloads it, and that must make no sound.
    SetDspSoundSwitch([](bool audible) {
        if (EmulatedBoard* board = DspSystem::Instance().emulatedBoard())
            board->dsp().realtime().setAudible(audible);
    });
    SwitchDspSound(false);
    // Render on DSP (802) and AD/DA (803) are the editor's own commands; they
    // reach the board through this dialog and the frame's signals.
    SetConverterDialogRunner(RunDspConverterDialog);
    QObject::connect(&frame, &MainWindow::modelToDsp, &frame, DownloadModelOf);
    QObject::connect(&frame, &MainWindow::curveTableToDsp, &frame, DownloadCurveTableOf);
    QObject::connect(&frame, &MainWindow::converterSettingsToDsp, &frame, ApplyConverterSettingsOf);
}

} // namespace kymata
