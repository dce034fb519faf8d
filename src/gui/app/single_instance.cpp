// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/single_instance.h"

#include "gui/app/file_names.h"
#include "platform/work_folder.h"

#include <QDir>
#include <QFile>

namespace kymata {

namespace {

QString BaseNameFromEnvironment() {
    return SingleInstance::BaseName(qgetenv("XDG_RUNTIME_DIR"), qgetenv("WAYLAND_DISPLAY"),
                                    qgetenv("DISPLAY"));
}

// Never a shared folder: another user could take the lock or listen on the
// socket there. Without a private folder there is no single instance.
QString InstanceFile(const QString& suffix) {
    std::string why;
    const std::string folder = platform::InstanceFolder(&why);
    if (folder.empty()) return {};
    return QDir(PathFromBytes(folder.c_str())).filePath(BaseNameFromEnvironment() + suffix);
}

} // namespace

QString SingleInstance::BaseName(const QByteArray& xdgRuntimeDir, const QByteArray& waylandDisplay,
                                 const QByteArray& display) {
    const QString base = QStringLiteral("kymata");
    if (!xdgRuntimeDir.isEmpty()) return base;
    const QByteArray& name = !waylandDisplay.isEmpty() ? waylandDisplay : display;
    if (name.isEmpty()) return base;
    // A display name may hold a host, a path or a screen: keep it a file name.
    QString key;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        key += plain ? QChar::fromLatin1(c) : QLatin1Char('_');
    }
    return base + QLatin1Char('-') + key.left(64);
}

QString SingleInstance::DefaultLockPath() {
    return InstanceFile(QStringLiteral(".lock"));
}

QString SingleInstance::DefaultSocketPath() {
    return InstanceFile(QStringLiteral(".socket"));
}

SingleInstance::SingleInstance(const QString& lockPath) : path_(lockPath) {
    if (path_.isEmpty()) return;
    lock_ = std::make_unique<QLockFile>(lockPath);
    // The program runs for hours: age alone must never make its lock stale.
    // A lock whose process is gone is still recognised as stale.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
    if (!lock_) return true;
    if (lock_->isLocked()) return true;
    if (lock_->tryLock(0)) return true;
    // tryLock removes a stale lock only when it can tell; ask it outright.
    if (lock_->error() == QLockFile::LockFailedError && lock_->removeStaleLockFile())
        return lock_->tryLock(0);
    // A lock file that is not this user's tells of no copy of ours.
    if (!platform::OwnedByThisUser(LocalPath(path_))) return true;
    return false;
}

} // namespace kymata
