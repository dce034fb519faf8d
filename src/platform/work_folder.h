// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder of this process's own for its working files, readable by this user
// only. It is made under $XDG_CACHE_HOME/kymata (else ~/.cache/kymata), on the
// disk, where a long render has room; else under $XDG_RUNTIME_DIR/kymata, else
// the temporary folder (kymata-UID); and removed with everything
// in it when the object goes. A process that ends without that (killed, or
// crashed) leaves its folder behind: the next one made removes it, since its
// owner no longer holds the folder's lock.
#include <memory>
#include <string>

namespace kymata::platform {

class WorkFolder {
public:
    // Makes the folder in the first usable place above; null with the reason in
    // *error when none is usable.
    static std::unique_ptr<WorkFolder> Create(std::string* error);
    // The same under parent (made when missing), e.g. for tests.
    static std::unique_ptr<WorkFolder> CreateIn(const std::string& parent, std::string* error);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return path_; }

    // Removes the folders under parent whose processes have gone; returns how
    // many. Done by CreateIn too.
    static int RemoveLeftovers(const std::string& parent);

private:
    WorkFolder(std::string path, int lockFd) : path_(std::move(path)), lockFd_(lockFd) {}
    std::string path_;
    int lockFd_;
};

// Makes path a folder of this user's own, mode 0700 (made when missing);
// false with the reason when it is a link, not a folder, or another user's.
bool MakePrivateFolder(const std::string& path, std::string* error);

// Where the single-instance lock and the hand-over socket live: a private
// folder (as above) that no other user can write to: $XDG_RUNTIME_DIR/kymata
// when that folder is this user's alone,
// else kymata-UID in the temporary folder, else the cache's kymata folder.
// Empty, with the reason in *error, when none is usable.
std::string InstanceFolder(std::string* error);

// Whether path is a plain file of this user's (not followed when a link).
bool OwnedByThisUser(const std::string& path);

// Makes an empty working file at path, readable by this user only, after
// removing what stood there; never through a link, and never a file that
// could not be removed (another user's in a shared folder). False with the
// reason in *error.
bool CreateWorkingFile(const std::string& path, std::string* error);

} // namespace kymata::platform
