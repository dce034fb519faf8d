// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reading, safe replacing and copying of files, shared by the model
// formats and the rendered sound.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kymata {

// No model file comes near this size; a larger file is refused before it is
// read into memory.
inline constexpr std::uintmax_t kMaxModelFileBytes = 64u * 1024u * 1024u;

// What stands at a path (symbolic links followed).
enum class PathKind {
    kMissing,   // nothing, or a link to nothing
    kRegular,   // a plain file
    kDirectory, // a folder
    kOther,     // a device, FIFO or socket: never read or replaced, as it may
                // block for ever or is no file to keep
};
PathKind KindOfPath(const std::string& path);

// Reads the whole file at path into *bytes. False with a reason in *error when
// it is not a plain file, cannot be opened or read, or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error,
                   std::uintmax_t maxBytes = kMaxModelFileBytes);

// Writes bytes to a new temporary file beside path, flushes it to the disk and
// renames it over path, so that path holds either its old content or the whole
// new one. A symbolic link is written through to the file it names; an existing
// file keeps its permissions; a target that exists and is not a plain file (a
// folder, device, FIFO or socket) is refused and left as it is. False with a
// reason in *error ("Cannot save PATH: ..."); the old file is then untouched
// and the temporary file removed.
bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);

// The same with the content of the plain file source, copied in blocks, so
// that memory stays small whatever its size.
bool ReplaceFileWithCopy(const std::string& path, const std::string& source, std::string* error);

} // namespace kymata
