// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Path text helpers of the file dialogs. Paths use '/'; matching of patterns
// ignores case (a "*.KYM" pattern must find song.kym and SONG.KYM), but paths
// themselves keep the case they were typed or listed in.
#include <QString>

namespace kymata {

// The text after the last '/', or the whole text.
QString FileNamePart(const QString& path);
// From the last '.' of FileNamePart to the end ("song.kym" gives ".kym"), or
// empty when the name has no dot after its first character.
QString ExtensionPart(const QString& path);
// True if the text contains '*' or '?'.
bool ContainsWildcard(const QString& text);
// The absolute, cleaned form of path relative to base (empty: the current
// directory); a leading "~" is the home directory. A trailing '/' is kept.
QString ExpandPath(const QString& path, const QString& base = {});
// Whether name matches the wildcard pattern, ignoring case. "*.*" matches
// every name, with or without a dot, as it always has.
bool MatchesPattern(const QString& name, const QString& pattern);

} // namespace kymata
