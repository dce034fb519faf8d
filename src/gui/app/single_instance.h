#pragma once
// Only one copy of the program runs at a time: the first one holds a lock
// file; a later start finds it held and gives up. A lock left behind by a copy
// that crashed is taken over.
#include <QLockFile>
#include <QString>

#include <memory>

namespace kymata {

class SingleInstance {
public:
    // The lock file for this user (in the runtime or the temporary folder).
    static QString DefaultLockPath();

    explicit SingleInstance(const QString& lockPath = DefaultLockPath());
    // True when this process now holds the lock (for as long as the object lives).
    bool acquire();

private:
    std::unique_ptr<QLockFile> lock_;
};

} // namespace kymata
