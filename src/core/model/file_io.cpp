#include "core/model/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kymata {

namespace {

bool Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

std::string SystemError(int code) {
    return std::strerror(code);
}

// Writes all bytes, retrying after interruptions and short writes.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes, int* code) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *code = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error,
                   std::uintmax_t maxBytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return Fail(error, "Cannot open " + path + ": it is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "Cannot open " + path + ": " + SystemError(errno));
    std::vector<std::uint8_t> data;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (data.size() + got > maxBytes)
            return Fail(error, "Cannot read " + path + ": the file is too large");
        data.insert(data.end(), buffer, buffer + got);
    }
    if (in.bad()) return Fail(error, "Cannot read " + path);
    *bytes = std::move(data);
    return true;
}

bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (fs::is_directory(target, ec))
        return Fail(error, "Cannot save " + path + ": it is a directory");
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // A name of our own beside the target, so the rename stays on one file system.
    static std::atomic<unsigned> serial{0};
    int fd = -1;
    fs::path temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                      "-" + std::to_string(serial++));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return Fail(error, "Cannot save " + path + ": " + SystemError(errno));

    int code = 0;
    bool ok = WriteAll(fd, bytes, &code);
    if (ok) {
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
        if (::fsync(fd) != 0) {
            code = errno;
            ok = false;
        }
    }
    if (::close(fd) != 0 && ok) {
        code = errno;
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(error, "Cannot save " + path + ": " + SystemError(code));
    }
    // Make the rename itself durable.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace kymata
