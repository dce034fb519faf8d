// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/file_io.h"

#include "platform/replacing_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace kymata {

namespace {

namespace fs = std::filesystem;

// Blocks of a copy: large enough to stream at disk speed, small enough never
// to matter for memory.
constexpr std::size_t kCopyBlockBytes = 1u << 20;
// Links followed before a chain is taken for a loop.
constexpr int kMaxLinks = 40;

bool Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

// The file a write to path lands in: path itself, or the end of its chain of
// symbolic links (also when that end does not exist yet).
fs::path WriteTarget(const fs::path& path) {
    fs::path target = path;
    std::error_code ec;
    for (int i = 0; i < kMaxLinks && fs::is_symlink(target, ec); ++i) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// Refuses a target that stands and is no plain file, then opens its
// replacement. *target is the file that will be replaced.
bool BeginReplace(const std::string& path, platform::ReplacingFile& file, fs::path* target,
                  std::string* error) {
    *target = WriteTarget(path);
    switch (KindOfPath(target->string())) {
    case PathKind::kDirectory:
        return Fail(error, "Cannot save " + path + ": it is a directory");
    case PathKind::kOther:
        return Fail(error, "Cannot save " + path + ": it is not a regular file");
    default:
        break;
    }
    std::string why;
    if (!file.Open(target->string(), &why)) return Fail(error, "Cannot save " + path + ": " + why);
    return true;
}

} // namespace

PathKind KindOfPath(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    switch (status.type()) {
    case fs::file_type::regular:
        return PathKind::kRegular;
    case fs::file_type::directory:
        return PathKind::kDirectory;
    case fs::file_type::not_found:
    case fs::file_type::none:
        return PathKind::kMissing;
    default:
        // A path we may not look at counts as missing; what is left is a device,
        // FIFO or socket.
        return ec ? PathKind::kMissing : PathKind::kOther;
    }
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error,
                   std::uintmax_t maxBytes) {
    switch (KindOfPath(path)) {
    case PathKind::kDirectory:
        return Fail(error, "Cannot open " + path + ": it is a directory");
    case PathKind::kOther:
        return Fail(error, "Cannot open " + path + ": it is not a regular file");
    default:
        break;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "Cannot open " + path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> data;
    // Room for the whole file at once: growing by halves would hold up to
    // three times its size for a moment.
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(path, sizeError);
    if (!sizeError) data.reserve(static_cast<std::size_t>(std::min(size, maxBytes)));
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
    platform::ReplacingFile file;
    fs::path target;
    if (!BeginReplace(path, file, &target, error)) return false;
    std::string why;
    if (!file.Write(bytes.data(), bytes.size(), &why) || !file.Commit(&why))
        return Fail(error, "Cannot save " + path + ": " + why);
    return true;
}

bool ReplaceFileWithCopy(const std::string& path, const std::string& source, std::string* error) {
    if (KindOfPath(source) != PathKind::kRegular)
        return Fail(error, "Cannot open " + source + ": it is not a regular file");
    std::ifstream in(source, std::ios::binary);
    if (!in) return Fail(error, "Cannot open " + source + ": " + std::strerror(errno));
    platform::ReplacingFile file;
    fs::path target;
    if (!BeginReplace(path, file, &target, error)) return false;
    const auto block = std::make_unique<char[]>(kCopyBlockBytes);
    std::string why;
    while (in) {
        in.read(block.get(), static_cast<std::streamsize>(kCopyBlockBytes));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0 && !file.Write(block.get(), got, &why))
            return Fail(error, "Cannot save " + path + ": " + why);
    }
    if (in.bad()) return Fail(error, "Cannot read " + source);
    if (!file.Commit(&why)) return Fail(error, "Cannot save " + path + ": " + why);
    return true;
}

} // namespace kymata
