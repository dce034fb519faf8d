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
// directory), both in the lossless form of gui/app/file_names.h; a leading "~" is the home
// directory. A trailing '/' is kept.
QString ExpandPath(const QString& path, const QString& base = {});
// Whether name matches the wildcard pattern, ignoring case. "*.*" matches
// every name, with or without a dot, as it always has.
bool MatchesPattern(const QString& name, const QString& pattern);

// How a name kept without loss (see gui/app/file_names.h) is shown: each byte
// that is no part of a UTF-8 character as U+FFFD, one character for one, so
// that positions in the shown text are those in the name.
QString ShownName(const QString& name);
// The name meant by edited, a text once shown as ShownName(name) and perhaps
// edited since: what is left of the shown text at either end keeps the bytes
// of name it stood for.
QString NameFromShown(const QString& edited, const QString& name);

} // namespace kymata
