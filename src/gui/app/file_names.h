// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names between the system's bytes and the interface's text without loss.
// A name that is not UTF-8 (made on a system of another encoding) keeps each
// byte that is no part of a UTF-8 character as a character of its own (the
// unpaired surrogate U+DC80..U+DCFF), so that it still opens and saves under
// its own bytes; QFile::decodeName would turn such bytes into U+FFFD for good.
#include <QByteArray>
#include <QString>

#include <string>

namespace kymata {

QString PathFromBytes(const QByteArray& bytes);
QByteArray PathBytes(const QString& path);
// The same as the std::string the core takes.
std::string LocalPath(const QString& path);

} // namespace kymata
