// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/replacing_file.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kymata::platform {

namespace {

// The longest file name the file systems we run on take.
constexpr std::size_t kNameMax = 255;

// Takes the code as an argument because cleanup between the failure and the report may change
// errno; the false lets callers fail in a single return.
bool Fail(std::string* error, int code) {
    if (error) *error = std::strerror(code);
    return false;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the target; the target's name is shortened so that the
// whole stays within kNameMax, cutting only between UTF-8 characters.
std::string TemporaryName(const std::string& targetName, unsigned serial) {
    const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial);
    std::string stem = "." + targetName;
    if (stem.size() + suffix.size() > kNameMax) {
        std::size_t keep = kNameMax - suffix.size();
        // stem[keep] is the first byte to be cut. While it is a UTF-8 continuation byte
        // (10xxxxxx), the cut would split a character, so it moves back towards that character's
        // first byte.
        while (keep > 1 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
            --keep;
        stem.resize(keep);
    }
    return stem + suffix;
}

// Whether name is one TemporaryName makes: ".STEM.tmp-PID-SERIAL". Gives the PID.
bool IsTemporaryName(const std::string& name, long* pid) {
    if (name.size() < 2 || name[0] != '.') return false;
    // The last mark counts, as the target's own name may contain ".tmp-" as well.
    const auto mark = name.rfind(".tmp-");
    if (mark == std::string::npos || mark == 0) return false;
    const char* p = name.c_str() + mark + 5;
    char* end = nullptr;
    errno = 0;
    *pid = std::strtol(p, &end, 10);
    if (end == p || *end != '-' || errno != 0 || *pid <= 0) return false;
    p = end + 1;
    std::strtoul(p, &end, 10);
    // strtoul() also accepts leading spaces and a sign, which the digit check rules out.
    return end != p && *end == '\0' && std::isdigit(static_cast<unsigned char>(*p));
}

} // namespace

int ReplacingFile::RemoveLeftovers(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        long pid = 0;
        if (!IsTemporaryName(name, &pid)) continue;
        // Ours, a plain file, and its writer gone: not a link, nor a file a
        // process out of sight (another machine on a shared disk, another
        // container) may still be writing.
        struct stat st {};
        const std::string path = folder + "/" + name;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (now - st.st_mtime < kLeftoverAgeSeconds) continue;
        // Signal 0 only tests whether the process exists. ESRCH alone proves it gone; EPERM, for
        // instance, means it runs under another user.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

ReplacingFile::~ReplacingFile() {
    Abandon();
}

// Writes go to a new file beside the target, which stays untouched until Commit() renames over it.
// An unfinished earlier file is discarded first.
bool ReplacingFile::Open(const std::string& target, std::string* error) {
    Abandon();
    static std::atomic<unsigned> serial{0};
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    RemoveLeftovers(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = folder + "/" + TemporaryName(name, serial++);
        // O_EXCL refuses a name that exists, so no other file is overwritten; on EEXIST the next
        // serial is tried, up to 100 names.
        fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            target_ = target;
            temp_ = std::move(temp);
            return true;
        }
        if (errno != EEXIST) break;
    }
    return Fail(error, errno);
}

bool ReplacingFile::Write(const void* data, std::size_t size, std::string* error) {
    if (fd_ < 0) return Fail(error, EBADF);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(error, errno);
        }
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The data must reach the disk before the rename, or a crash could leave the target's name on an
// incomplete file. The first error is kept, and on failure the temporary file is removed and the
// target stays as it was.
bool ReplacingFile::Commit(std::string* error) {
    if (fd_ < 0) return Fail(error, EBADF);
    int code = 0;
    struct stat old {};
    // The rename brings the new file's mode with it, so the old target's permission bits are
    // copied over first.
    if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
    if (::fsync(fd_) != 0) code = errno;
    if (::close(fd_) != 0 && code == 0) code = errno;
    fd_ = -1;
    if (code == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return Fail(error, code);
    }
    // The temporary name no longer exists; clearing it keeps Abandon() from unlinking it.
    temp_.clear();
    // Make the rename itself durable.
    const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// Does nothing after Commit() or a second call, since both leave fd_ at -1 and temp_ empty.
void ReplacingFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

} // namespace kymata::platform
