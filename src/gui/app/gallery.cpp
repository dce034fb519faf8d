// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/gallery.h"

#include "gui/app/main_window.h"
#include "gui/app/message_box.h"
#include "gui/editor/editor_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

#ifndef KYMATA_DATA_DIR_FROM_BIN
// The path is taken from the folder of the executable, so a program in /usr/bin looks in
// /usr/share/kymata. A build with another layout can define the macro itself.
#define KYMATA_DATA_DIR_FROM_BIN "../share/kymata"
#endif

namespace kymata {

namespace {

// Turns the name of an example, or a gallery link holding one, into a model file and then into an
// editor window. A link is reduced to its name, the name is looked up in an ordered list of
// folders, and the file found is brought forward if a window already has it, or loaded through the
// frame. The name is tested again before a path is built from it, so a name with a slash or a dot
// finds no file, whichever caller it came from. An empty string stands for "nothing found" until
// OpenExample turns it into a message and a null pointer.
bool IsPlainModelName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(name).hasMatch();
}

QString ExecutableDirectory() {
    // Without an application object (a tool, a test) there is no executable
    // to look beside.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

} // namespace

QString ExampleNameOfLink(const QUrl& link) {
    if (link.scheme() != QLatin1String(kExampleLinkScheme)) return {};
    const QString name = link.path();
    return IsPlainModelName(name) ? name : QString();
}

QString InstalledDataDirectory() {
    const QString bin = ExecutableDirectory();
    if (bin.isEmpty()) return {};
    return QDir::cleanPath(bin + '/' + QStringLiteral(KYMATA_DATA_DIR_FROM_BIN));
}

QStringList ExampleDirectories() {
    QStringList dirs;
    const QString bin = ExecutableDirectory();
    if (!bin.isEmpty()) {
        dirs << QDir::cleanPath(bin + QStringLiteral("/examples"));
        dirs << InstalledDataDirectory() + QStringLiteral("/examples");
    }
#ifdef KYMATA_SOURCE_EXAMPLES_DIR
    dirs << QStringLiteral(KYMATA_SOURCE_EXAMPLES_DIR);
#endif
#ifdef KYMATA_DATA_DIR
    dirs << QStringLiteral(KYMATA_DATA_DIR "/examples");
#endif
    // Two settings can name the same folder. The first mention is kept, so the search order does
    // not change.
    dirs.removeDuplicates();
    return dirs;
}

QString ExampleFile(const QString& name) {
    if (!IsPlainModelName(name)) return {};
    for (const QString& dir : ExampleDirectories()) {
        const QString path = dir + '/' + name + QStringLiteral(".kym");
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

EditorWindow* OpenExample(MainWindow& frame, const QString& name) {
    const QString path = ExampleFile(name);
    if (path.isEmpty()) {
        ShowMessageBox(&frame, QStringLiteral("Example \"%1\" not found.").arg(name),
                       QStringLiteral("Kymata"), QMessageBox::Warning);
        return nullptr;
    }
    // A model already open is brought forward, with whatever was done to it,
    // instead of a second copy.
    EditorWindow* doc = nullptr;
    // The canonical form resolves symbolic links and "..", so a file opened under another spelling
    // of its path still matches.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList()) {
        auto* open = qobject_cast<EditorWindow*>(sub->widget());
        if (open && !open->isUntitled() &&
            QFileInfo(open->fileName()).canonicalFilePath() == wanted) {
            doc = open;
            if (sub->isMinimized()) sub->showNormal();
            frame.mdiArea()->setActiveSubWindow(sub);
            break;
        }
    }
    if (!doc) doc = frame.openDocument(path);
    // The keys go to the model (Return plays it); the gallery stays in front
    // to pick the next one from.
    frame.raise();
    frame.activateWindow();
    if (doc) doc->setFocus();
    // Raised last, since raising the frame above could have covered it.
    if (QWidget* help = frame.helpWindow(); help && help->isVisible()) help->raise();
    return doc;
}

} // namespace kymata
