// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/audio/file_dialog_paths.h"

#include "gui/app/file_names.h"
#include "platform/folder_listing.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace kymata {

// Splits, expands and matches the path text used by the file dialogs. ExpandPath turns typed text
// into an absolute path, from which FileNamePart and ExtensionPart cut pieces by position alone,
// without asking the disk. ShownName and NameFromShown belong together: the first replaces what
// cannot be displayed without shifting positions, and the second relies on those equal positions
// to restore the original characters after an edit.
QString FileNamePart(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString ExtensionPart(const QString& path) {
    // The last dot counts, so "take.1.wav" is a WAV file; a leading dot only
    // marks a hidden name.
    const QString name = FileNamePart(path);
    // The dot is sought in the name alone, so "a.b/song" has no extension. Position 0 counts as
    // none, which keeps ".kym" a bare name.
    const qsizetype dot = name.lastIndexOf('.');
    return dot <= 0 ? QString() : name.mid(dot);
}

bool ContainsWildcard(const QString& text) {
    return text.contains('*') || text.contains('?');
}

QString ExpandPath(const QString& path, const QString& base) {
    QString p = path.trimmed();
    if (p == QLatin1String("~"))
        p = QDir::homePath() + '/';
    else if (p.startsWith(QLatin1String("~/")))
        p = QDir::homePath() + p.mid(1);
    // Noted before cleaning, because cleanPath drops a final '/'. Empty input counts as a folder
    // too, so it gives the base with a '/' at its end.
    const bool trailingSlash = p.endsWith('/') || p.isEmpty();
    // Qt would decode the current folder's name with loss.
    const QDir from(base.isEmpty()
                        ? PathFromBytes(QByteArray::fromStdString(platform::CurrentFolder()))
                        : base);
    QString full = QDir::cleanPath(from.absoluteFilePath(p));
    // The root is still "/" after cleaning, and the test keeps it from becoming "//".
    if (trailingSlash && !full.endsWith('/')) full += '/';
    return full;
}

bool MatchesPattern(const QString& name, const QString& pattern) {
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
    // Matched as shown: the expression takes no unpaired surrogate.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(ShownName(pattern)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(ShownName(name)).hasMatch();
}

QString ShownName(const QString& name) {
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Only a low surrogate without a high one before it is replaced; proper pairs stay whole.
        if (shown[i].isLowSurrogate() && (i == 0 || !shown[i - 1].isHighSurrogate()))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QString NameFromShown(const QString& edited, const QString& name) {
    const QString shown = ShownName(name);
    if (edited == shown) return name;
    const qsizetype most = std::min(edited.size(), shown.size());
    qsizetype head = 0;
    while (head < most && edited[head] == shown[head])
        ++head;
    // The tail may not reach into the head, or repeated letters would count twice: for "aa" edited
    // to "aaa" the head is 2, so the tail must be 0 and one "a" is inserted.
    qsizetype tail = 0;
    while (tail < most - head && edited[edited.size() - 1 - tail] == shown[shown.size() - 1 - tail])
        ++tail;
    return name.left(head) + edited.mid(head, edited.size() - head - tail) + name.right(tail);
}

} // namespace kymata
