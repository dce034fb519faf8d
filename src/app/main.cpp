// The desktop program: one instance, one frame window, the files named on the
// command line opened in it.
#include "gui/app/app_state.h"
#include "gui/app/message_box.h"
#include "gui/app/pframewin.h"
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
    // Our own options first; Qt's (-platform ...) pass through to it.
    std::vector<char*> qtArgs{argv[0]};
    std::vector<QString> files;
    kymata::DspBackend backend = kymata::DspBackend::Emulated;
    // KYMATA_DSP chooses the board unless --dsp= does.
    if (const char* env = std::getenv("KYMATA_DSP");
        env && *env && !kymata::ParseDspBackend(env, &backend)) {
        std::fprintf(stderr, "kymata: unknown DSP backend '%s' in KYMATA_DSP\n", env);
        PrintUsage();
        return 2;
    }
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!onlyFiles && std::strncmp(arg, "--dsp=", 6) == 0) {
            if (!kymata::ParseDspBackend(arg + 6, &backend)) {
                std::fprintf(stderr, "kymata: unknown DSP backend '%s'\n", arg + 6);
                PrintUsage();
                return 2;
            }
        } else if (!onlyFiles && std::strcmp(arg, "--") == 0) {
            onlyFiles = true;
        } else if (!onlyFiles && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            PrintUsage();
            return 0;
        } else if (!onlyFiles && arg[0] == '-') {
            qtArgs.push_back(argv[i]);
            // Qt's options that take a value.
            if (i + 1 < argc &&
                (std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "-style") == 0 ||
                 std::strcmp(arg, "-display") == 0 || std::strcmp(arg, "-qwindowgeometry") == 0))
                qtArgs.push_back(argv[++i]);
        } else {
            files.push_back(QString::fromLocal8Bit(arg));
        }
    }
    int qtArgc = static_cast<int>(qtArgs.size());
    qtArgs.push_back(nullptr);
    QApplication app(qtArgc, qtArgs.data());
    QApplication::setApplicationName(QStringLiteral("Kymata"));
    kymata::App().dspBackend = backend;

    kymata::SingleInstance instance;
    if (!instance.acquire()) {
        kymata::ShowMessageBox(nullptr, QStringLiteral("Kymata is running!"),
                               QStringLiteral("Kymata"), QMessageBox::Warning);
        return 1;
    }

    // Names on the command line are relative to where the program started.
    for (QString& file : files)
        file = QFileInfo(file).absoluteFilePath();

    // The board is looked for before the main window exists.
    kymata::DspSystem::Start(backend);

    kymata::PFrameWin frame;
    kymata::InstallDspCommands(frame);
    // Without a window manager "maximised" means nothing: fill the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        frame.setGeometry(screen->availableGeometry());
    frame.showMaximized();
    frame.openAtStart(QStringList(files.begin(), files.end()));
    const int result = app.exec();
    // The DSP's audio thread ends while the application still exists.
    kymata::DspSystem::Shutdown();
    return result;
}
