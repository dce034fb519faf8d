// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What tells that a file was changed or replaced: a save that writes a new
// file and renames it over the old one changes the inode, an edit in place the
// time or the size.
#include <cstdint>
#include <string>

namespace kymata::plugin {

struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file path names (links followed); exists is false when
// there is none.
FileStamp StampOf(const std::string& path);

} // namespace kymata::plugin
