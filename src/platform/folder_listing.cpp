// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/folder_listing.h"

#include <cstdlib>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kymata::platform {

namespace {

// Lists and classifies paths through the POSIX calls, passing names on as raw bytes. The listing
// and the folder checks share one stat() test, which follows links; a path it cannot examine
// becomes Other rather than an error.
EntryKind KindOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return EntryKind::Other;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

} // namespace

bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries) {
    entries->clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    // The entry names are relative to folder, so KindOf needs them joined to it: "/tmp" gets a
    // slash, "/" keeps its own.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + '/';
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries->push_back({name, KindOf(prefix + name)});
    }
    ::closedir(dir);
    return true;
}

bool IsFolder(const std::string& path) {
    return KindOf(path) == EntryKind::Folder;
}

bool IsEnterableFolder(const std::string& path) {
    return IsFolder(path) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string CurrentFolder() {
    // With a null buffer and size 0, glibc allocates as much as the path needs, hence the free
    // below.
    char* path = ::getcwd(nullptr, 0);
    if (!path) return {};
    std::string result = path;
    std::free(path);
    return result;
}

bool SetCurrentFolder(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

} // namespace kymata::platform
