// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/work_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kymata::platform {

namespace {

// Folders are named "work-PID-XXXXXX"; each holds a lock file that its process
// keeps locked for as long as it lives.
constexpr const char* kPrefix = "work-";
constexpr const char* kLockName = ".lock";

// A folder of our own: made with mode 0700 when missing, and refused when it is
// someone else's or open to others.
bool UsableParent(const std::string& parent, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    struct stat st {};
    if (::lstat(parent.c_str(), &st) != 0) {
        if (error) *error = parent + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        if (error) *error = parent + ": not a folder of this user";
        return false;
    }
    if ((st.st_mode & 077) != 0) ::chmod(parent.c_str(), 0700);
    return true;
}

// $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else may
// write to (after su or sudo it names the first user's); empty otherwise.
std::string OwnRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/') return {};
    struct stat st {};
    if (::lstat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0)
        return {};
    return runtime;
}

bool OwnerAlive(const std::string& folder, const std::string& name) {
    const std::string lock = folder + "/" + kLockName;
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }
    // No lock file yet (its process is still making the folder) or any more:
    // the process id in the name decides.
    const long pid = std::strtol(name.c_str() + std::strlen(kPrefix), nullptr, 10);
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

bool MakePrivateFolder(const std::string& path, std::string* error) {
    return UsableParent(path, error);
}

std::string InstanceFolder(std::string* error) {
    std::string places[3];
    int count = 0;
    if (const std::string runtime = OwnRuntimeFolder(); !runtime.empty())
        places[count++] = runtime + "/kymata";
    const char* tmp = std::getenv("TMPDIR");
    places[count++] =
        std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kymata-" + std::to_string(::geteuid());
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        places[count++] = std::string(cache) + "/kymata";
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        places[count++] = std::string(home) + "/.cache/kymata";
    std::string reasons;
    for (int i = 0; i < count; ++i) {
        std::string why;
        if (UsableParent(places[i], &why)) return places[i];
        reasons += (reasons.empty() ? "" : "; ") + why;
    }
    if (error) *error = "no folder of this user's own for the instance lock: " + reasons;
    return {};
}

bool OwnedByThisUser(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

int WorkFolder::RemoveLeftovers(const std::string& parent) {
    DIR* dir = ::opendir(parent.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(kPrefix, 0) != 0) continue;
        const std::string folder = parent + "/" + name;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (OwnerAlive(folder, name)) continue;
        std::error_code ec;
        if (std::filesystem::remove_all(folder, ec) > 0 && !ec) ++removed;
    }
    ::closedir(dir);
    return removed;
}

std::unique_ptr<WorkFolder> WorkFolder::CreateIn(const std::string& parent, std::string* error) {
    if (!UsableParent(parent, error)) return nullptr;
    RemoveLeftovers(parent);
    std::string pattern = parent + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (error) *error = parent + ": " + std::strerror(errno);
        return nullptr;
    }
    // The lock file takes its name only once it is locked, so that nobody
    // finds it unlocked and takes the folder for a leftover.
    const std::string fresh = pattern + "/" + kLockName + "-new";
    const std::string lock = pattern + "/" + kLockName;
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(fresh.c_str(), lock.c_str()) != 0) {
        if (error) *error = pattern + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        std::filesystem::remove_all(pattern, ec);
        return nullptr;
    }
    return std::unique_ptr<WorkFolder>(new WorkFolder(pattern, fd));
}

std::unique_ptr<WorkFolder> WorkFolder::Create(std::string* error) {
    // The cache is on the disk; the runtime folder is a small RAM disk, where a
    // long render would run out of room.
    std::string places[4];
    int count = 0;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        places[count++] = std::string(cache) + "/kymata";
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        places[count++] = std::string(home) + "/.cache/kymata";
    if (const std::string runtime = OwnRuntimeFolder(); !runtime.empty())
        places[count++] = runtime + "/kymata";
    const char* tmp = std::getenv("TMPDIR");
    places[count++] =
        std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kymata-" + std::to_string(::geteuid());
    std::string reasons;
    for (int i = 0; i < count; ++i) {
        std::string why;
        if (auto folder = CreateIn(places[i], &why)) return folder;
        reasons += (reasons.empty() ? "" : "; ") + why;
    }
    if (error) *error = "no folder for the working files: " + reasons;
    return nullptr;
}

bool CreateWorkingFile(const std::string& path, std::string* error) {
    // Whatever stands there goes first: a file of ours from the last run, or a
    // link, which is removed and not followed. In a shared folder another
    // user's file or link cannot be removed, and O_EXCL then refuses it.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        if (error)
            *error = path + ": cannot replace what stands there (" + std::strerror(errno) +
                     "); a working file is never written through a link or into another "
                     "user's file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

WorkFolder::~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    ::close(lockFd_);
}

} // namespace kymata::platform
