#pragma once
// Copies a finished file to where the user wants it.
#include <QString>

namespace kymata {

// Copies from to to through a temporary file beside to, so that an existing
// file at to is replaced only by a complete copy. False with a reason in
// *error (may be null) when from cannot be read or to cannot be written; to is
// then as it was.
bool CopyFileSafely(const QString& from, const QString& to, QString* error);

} // namespace kymata
