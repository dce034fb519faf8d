// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/audio/file_dialog_paths.h"

#include <QDir>
#include <QRegularExpression>

namespace kymata {

QString FileNamePart(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString ExtensionPart(const QString& path) {
    // The last dot counts, so "take.1.wav" is a WAV file; a leading dot only
    // marks a hidden name.
    const QString name = FileNamePart(path);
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
    const bool trailingSlash = p.endsWith('/') || p.isEmpty();
    const QDir from = base.isEmpty() ? QDir::current() : QDir(base);
    QString full = QDir::cleanPath(from.absoluteFilePath(p));
    if (trailingSlash && !full.endsWith('/')) full += '/';
    return full;
}

bool MatchesPattern(const QString& name, const QString& pattern) {
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

} // namespace kymata
