// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folders as the file dialogs see them, by the system's own bytes: a name that
// is no valid text in the interface's encoding is still listed, entered and
// opened exactly.
#include <string>
#include <vector>

namespace kymata::platform {

enum class EntryKind { File, Folder, Other };

struct FolderEntry {
    std::string name;
    // Through a link: a link to a file is a file; a broken link, a FIFO, a
    // device or a socket is Other.
    EntryKind kind = EntryKind::Other;
};

// The entries of folder except "." and ".." in the system's order; false when
// it cannot be read.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>* entries);
// Whether path is a folder this process may list and enter.
bool IsEnterableFolder(const std::string& path);
bool IsFolder(const std::string& path);
// Whether something is at path (a link counts by what it points to).
bool PathExists(const std::string& path);
// The process's current folder, empty when it has none.
std::string CurrentFolder();
bool SetCurrentFolder(const std::string& path);
// Removes a file (not a folder); false when it could not.
bool RemoveFile(const std::string& path);

} // namespace kymata::platform
