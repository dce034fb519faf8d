// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file written beside its target under a temporary name and renamed over the
// target only once it is complete and on the disk, so that the target holds
// either its old content or all of the new one.
#include <cstddef>
#include <string>

namespace kymata::platform {

class ReplacingFile {
public:
    ReplacingFile() = default;
    // Removes a temporary file that was not committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file in target's folder, under a name of its own
    // that stays within the file system's limit however long target's name is.
    // target is the file to replace (the caller has resolved symbolic links).
    // False with the system's reason in *error.
    bool Open(const std::string& target, std::string* error);
    // Appends size bytes; false with the reason in *error.
    bool Write(const void* data, std::size_t size, std::string* error);
    // Gives the file the permissions of the target when there is one, flushes
    // it to the disk, renames it over the target and makes the rename durable.
    // On failure the temporary file is removed and the target left as it was.
    bool Commit(std::string* error);
    // Removes the temporary file; the target is left as it was.
    void Abandon();

    // Removes the temporary files that processes killed while writing left in
    // folder: this user's plain files named as Open names them, whose process
    // is gone and that have not changed for kLeftoverAgeSeconds. Returns how
    // many. Open does it in the target's folder.
    static int RemoveLeftovers(const std::string& folder);
    static constexpr long kLeftoverAgeSeconds = 60;

    // The temporary file's path while it is open (tests).
    const std::string& temporaryPath() const { return temp_; }

private:
    int fd_ = -1;
    std::string target_;
    std::string temp_;
};

} // namespace kymata::platform
