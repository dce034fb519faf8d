// The desktop program: one instance, one frame window, the files named on the
// command line opened in it.
#include "gui/app/app_state.h"
#include "gui/app/instance_channel.h"
#include "gui/app/message_box.h"
#include "gui/app/main_window.h"
#include "gui/app/single_instance.h"
#include "gui/dsp/dsp_commands.h"
#include "gui/dsp/dsp_system.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintUsage() {
    std::fprintf(stderr, "usage: kymata [--dsp=emulated|none|ports] [FILE.kym ...]\n");
}

} // namespace

int main(int argc, char** argv) {
    // Our own options first; Qt's (-platform ...) pass through to it. Only
    // what stands before "--" can be an option.
    std::vector<std::string> options, names;
    bool afterDashes = false;
    for (int i = 1; i < argc; ++i) {
        if (!afterDashes && std::strcmp(argv[i], "--") == 0)
            afterDashes = true;
        else
            (afterDashes ? names : options).emplace_back(argv[i]);
    }
    // --dsp= chooses the board, else KYMATA_DSP, else the emulated one.
    kymata::PortBackend backend = kymata::PortBackend::Emulated;
    std::string backendError;
    if (!kymata::ChoosePortBackend(options, std::getenv("KYMATA_DSP"), &backend, &backendError)) {
        std::fprintf(stderr, "kymata: %s\n", backendError.c_str());
        PrintUsage();
        return 2;
    }
    std::vector<char*> qtArgs{argv[0]};
    std::vector<QString> files;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& arg = options[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            qtArgs.push_back(options[i].data());
            // Qt's options that take a value.
            if (i + 1 < options.size() && (arg == "-platform" || arg == "-style" ||
                                           arg == "-display" || arg == "-qwindowgeometry"))
                qtArgs.push_back(options[++i].data());
        } else {
            files.push_back(QString::fromLocal8Bit(arg.c_str()));
        }
    }
    for (const std::string& name : names)
        files.push_back(QString::fromLocal8Bit(name.c_str()));
    int qtArgc = static_cast<int>(qtArgs.size());
    qtArgs.push_back(nullptr);
    QApplication app(qtArgc, qtArgs.data());
    QApplication::setApplicationName(QStringLiteral("Kymata"));
    kymata::App().dspBackend = backend;

    // Names on the command line are relative to where the program started.
    for (QString& file : files)
        file = QFileInfo(file).absoluteFilePath();

    kymata::SingleInstance instance;
    if (!instance.acquire()) {
        // A double-click on a model while the program runs opens it there.
        const QStringList handed(files.begin(), files.end());
        if (!handed.isEmpty() &&
            kymata::HandFilesToRunningInstance(kymata::SingleInstance::DefaultSocketPath(), handed))
            return 0;
        kymata::ShowMessageBox(nullptr, QStringLiteral("Kymata is running!"),
                               QStringLiteral("Kymata"), QMessageBox::Warning);
        return 1;
    }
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
    frame.openAtStart(QStringList(files.begin(), files.end()));
    QObject::connect(&handoff, &kymata::InstanceServer::filesReceived, &frame,
                     &kymata::MainWindow::openHandedFiles);
    const int result = app.exec();
    // The DSP's audio thread ends while the application still exists.
    kymata::DspSystem::Shutdown();
    return result;
}
