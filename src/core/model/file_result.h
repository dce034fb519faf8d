// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What came of reading a model file: a code for the program to act on and,
// on refusal, the reason for a person. Code never reads the reason.
#include <string>
#include <utility>

namespace kymata {

enum class FileError {
    kNone,
    kForeign,    // a model file without this program's header, or one that cannot be read
    kCannotOpen, // a JSON file that cannot be read
    kDamaged,    // contents refused: broken, not a model, or numbers the engine cannot use
};

struct FileResult {
    FileError code = FileError::kNone;
    std::string message; // empty on success

    bool ok() const { return code == FileError::kNone; }
    explicit operator bool() const { return ok(); }
};

inline FileResult FileRefused(FileError code, std::string message) {
    return {code, std::move(message)};
}

} // namespace kymata
