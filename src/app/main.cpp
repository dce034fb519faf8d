// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: one instance, one frame window, the files named on the
// command line opened in it.
#include "audio_qt/exit_after_sound.h"
#include "core/engine/working_folder.h"
#include "gui/app/app_settings.h"
#include "gui/app/app_state.h"
#include "gui/app/dsp_setup.h"
#include "gui/app/file_names.h"
#include "gui/app/instance_channel.h"
#include "gui/app/main_window.h"
#include "gui/app/message_box.h"
#include "gui/app/single_instance.h"
#include "gui/dsp/dsp_commands.h"
#include "gui/dsp/dsp_system.h"
#include "platform/work_folder.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

int Run(int argc, char** argv) {
    // Qt takes its own options (-platform, -style, ...) out of argv first.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kymata"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kymata, a physical-modelling synthesizer: draw masses and links, "
                       "press Return and hear them."));
    parser.addHelpOption();
    const QCommandLineOption dspOption(
        QStringLiteral("dsp"),
        QStringLiteral("The DSP board: emulated, none or ports (else KYMATA_DSP, else emulated)."),
        QStringLiteral("board"));
    parser.addOption(dspOption);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Models to open."),
                                 QStringLiteral("[FILE.kym ...]"));
    // The arguments as their bytes say: a file name that is not UTF-8 stays
    // the name of its file (QCoreApplication::arguments would lose its bytes).
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(kymata::PathFromBytes(QByteArray(argv[i])));
    parser.process(arguments); // --help, and unknown options, end the program here

    // --dsp chooses the board, else KYMATA_DSP, else the emulated one.
    std::optional<std::string> dspName;
    if (parser.isSet(dspOption)) dspName = parser.value(dspOption).toStdString();
    kymata::PortBackend backend = kymata::PortBackend::Emulated;
    std::string backendError;
    if (!kymata::ChoosePortBackend(dspName, std::getenv("KYMATA_DSP"), &backend, &backendError)) {
        std::fprintf(stderr, "kymata: %s\n%s", backendError.c_str(),
                     parser.helpText().toLocal8Bit().constData());
        return 2;
    }
    const QStringList files = parser.positionalArguments();
    kymata::AppSettings::UseUserSettings();
    kymata::App().dspBackend = backend;
#ifdef KYMATA_SOURCE_RESOURCES_DIR
    // Run from its build tree, the program finds the board program of its
    // sources wherever it was started, as it finds the gallery.
    kymata::SetLastResortDspProgramDirectory(QStringLiteral(KYMATA_SOURCE_RESOURCES_DIR));
#endif

    // Names on the command line are relative to where the program started.
    QStringList paths;
    for (const QString& file : files)
        paths.push_back(QFileInfo(file).absoluteFilePath());

    kymata::SingleInstance instance;
    if (!instance.acquire()) {
        // A double-click on a model while the program runs opens it there.
        if (!paths.isEmpty() &&
            kymata::HandFilesToRunningInstance(kymata::SingleInstance::DefaultSocketPath(), paths))
            return 0;
        kymata::ShowMessageBox(nullptr, QStringLiteral("Kymata is running!"),
                               QStringLiteral("Kymata"), QMessageBox::Warning);
        return 1;
    }
    // KYMTEMP.TMP and KYMTEMP.WAV live in a folder of this process's own, gone
    // at exit; without one they stay in the current directory.
    std::string workError;
    const auto workFolder = kymata::platform::WorkFolder::Create(&workError);
    if (workFolder)
        kymata::SetWorkingFolder(workFolder->path());
    else
        std::fprintf(stderr, "kymata: %s\n", workError.c_str());

    kymata::InstanceServer handoff;
    handoff.listen(kymata::SingleInstance::DefaultSocketPath());

    // The board is looked for before the main window exists.
    kymata::DspSystem::Start(backend);

    kymata::MainWindow frame;
    kymata::InstallDspCommands(frame);
    // Without a window manager "maximised" means nothing: fill the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        frame.setGeometry(screen->availableGeometry());
    frame.showMaximized();
    // Without a window manager nobody else gives the new window the keyboard.
    frame.activateWindow();
    frame.openAtStart(paths);
    QObject::connect(&handoff, &kymata::InstanceServer::filesReceived, &frame,
                     &kymata::MainWindow::openHandedFiles);
    const int result = app.exec();
    // The DSP's audio thread ends while the application still exists.
    kymata::DspSystem::Shutdown();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const int status = Run(argc, argv);
    // The user's settings are written out now: the exit below leaves the static
    // destructors out, so that the sound output's library is not torn down
    // behind its own thread.
    kymata::AppSettings::UseFile({});
    kymata::ExitAfterSound(status);
}
