#pragma once
// Whole-file reading and safe replacing of files, shared by the model formats.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kymata {

// No model file comes near this size; a larger file is refused before it is
// read into memory.
inline constexpr std::uintmax_t kMaxModelFileBytes = 64u * 1024u * 1024u;

// Reads the whole file at path into *bytes. False with a reason in *error when
// it cannot be opened or read, or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error,
                   std::uintmax_t maxBytes = kMaxModelFileBytes);

// Writes bytes to a new temporary file beside path, flushes it to the disk and
// renames it over path, so that path holds either its old content or the whole
// new one. A symbolic link is followed and its target replaced; an existing
// file keeps its permissions. False with a reason in *error; the old file is
// then untouched and the temporary file removed.
bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error);

} // namespace kymata
