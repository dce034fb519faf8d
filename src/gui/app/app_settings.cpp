// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/app_settings.h"

#include <QSettings>
#include <QVariantMap>

#include <memory>

namespace kymata {

namespace {

// Keeps the settings in one process-wide store, backed by a QSettings file while one is set and by
// an in-memory map otherwise. Reads, writes and removals all test the file pointer afresh, so the
// backend can change at run time. Nothing is copied between the two, so it should be chosen before
// values are stored.
struct Store {
    std::unique_ptr<QSettings> file;
    QVariantMap memory;
};

Store& TheStore() {
    static Store store;
    return store;
}

} // namespace

void AppSettings::UseUserSettings() {
    TheStore().file =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("Kymata"), QStringLiteral("Kymata"));
}

void AppSettings::UseFile(const QString& path) {
    Store& store = TheStore();
    // Cleared for either kind of path, so returning to memory starts with no leftovers from an
    // earlier use.
    store.memory.clear();
    if (path.isEmpty())
        store.file.reset();
    else
        store.file = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QVariant AppSettings::value(const QString& key, const QVariant& fallback) {
    Store& store = TheStore();
    if (store.file) return store.file->value(key, fallback);
    return store.memory.value(key, fallback);
}

void AppSettings::setValue(const QString& key, const QVariant& value) {
    Store& store = TheStore();
    if (store.file)
        store.file->setValue(key, value);
    else
        store.memory.insert(key, value);
}

void AppSettings::remove(const QString& key) {
    Store& store = TheStore();
    if (store.file)
        store.file->remove(key);
    else
        store.memory.remove(key);
}

} // namespace kymata
