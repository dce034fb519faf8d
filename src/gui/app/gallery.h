// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sculpture gallery: the example models shipped with the program, found in
// the build tree or the installed data directory, and the links of the
// gallery help pages that open them ("kymata-example:NAME").
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kymata {

class MainWindow;
class EditorWindow;

// The URL scheme of a gallery link.
inline constexpr const char* kExampleLinkScheme = "kymata-example";

// NAME of a link "kymata-example:NAME" when NAME is a plain model name
// (letters, digits, '-' and '_'); empty for any other link.
QString ExampleNameOfLink(const QUrl& link);

// The installed data directory as seen from the running executable
// (PREFIX/share/kymata beside PREFIX/bin), whether it exists or not.
QString InstalledDataDirectory();
// The folders searched for the examples, in order: examples/ beside the
// executable, the installed data directory's examples/, the source tree's
// examples/ (a program run from its build tree), the configured data
// directory's examples/.
QStringList ExampleDirectories();
// The model file of example NAME (NAME.kym in the first folder that has it),
// or empty when there is none or NAME is no plain model name.
QString ExampleFile(const QString& name);

// Opens example NAME in a new editor window of frame and brings the frame to
// the front so that Return plays it. A missing example shows a message and
// returns null.
EditorWindow* OpenExample(MainWindow& frame, const QString& name);

} // namespace kymata
