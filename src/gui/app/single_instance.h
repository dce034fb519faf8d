// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Only one copy of the program runs at a time on a display: the first one
// holds a lock file; a later start finds it held and gives up (or hands its
// files over, see instance_channel.h). A lock left behind by a copy that
// crashed is taken over.
#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <memory>

namespace kymata {

class SingleInstance {
public:
    // The lock file for this user and session, in a private folder of the
    // user's (platform::InstanceFolder); empty when there is none.
    static QString DefaultLockPath();
    // Where the running copy listens for files handed over by a later start;
    // beside the lock, with the same key.
    static QString DefaultSocketPath();
    // The name both files start with. A session's own runtime folder
    // (XDG_RUNTIME_DIR) needs no more than "kymata"; without one the folder
    // is shared by all of the user's displays, so the display is part of the
    // name ("kymata-_1" for DISPLAY=:1), WAYLAND_DISPLAY before DISPLAY.
    static QString BaseName(const QByteArray& xdgRuntimeDir, const QByteArray& waylandDisplay,
                            const QByteArray& display);

    // An empty lockPath: no lock to take (the program then runs on its own).
    explicit SingleInstance(const QString& lockPath = DefaultLockPath());
    ~SingleInstance();
    // True when this process may run: it now holds the lock (for as long as
    // the object lives), or there is no lock to trust (no path, or a lock file
    // that is not this user's). False when another copy of ours holds it.
    bool acquire();

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace kymata
