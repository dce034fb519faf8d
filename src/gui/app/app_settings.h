// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program remembers between runs for its user: the recent files and
// where the floating panels stand. The program keeps it in the user's
// settings file; until it says so (UseUserSettings), everything stays in
// memory, so that tests never write outside their own folders.
#include <QString>
#include <QVariant>

namespace kymata {

class AppSettings {
public:
    // The user's settings file (the program calls this once at start).
    static void UseUserSettings();
    // A settings file of the caller's (tests); an empty path goes back to memory.
    static void UseFile(const QString& path);

    static QVariant value(const QString& key, const QVariant& fallback = QVariant());
    static void setValue(const QString& key, const QVariant& value);
    static void remove(const QString& key);
};

} // namespace kymata
