// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/block_writer.h"

#include <algorithm>
#include <cstring>

namespace kymata {

BlockWriter::BlockWriter(const std::string& path, std::size_t bufferBytes)
    : file_(path, std::ios::binary | std::ios::out | std::ios::trunc), buffer_(bufferBytes) {
    ok_ = file_.is_open();
}

BlockWriter::~BlockWriter() {
    close();
}

void BlockWriter::writeThroughFlush(const void* data, std::size_t bytes) {
    if (!ok_) return;
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        // Flushes only when more bytes are waiting, so a buffer filled exactly stays in memory
        // until the next write or close.
        if (used_ == buffer_.size()) {
            flush();
            if (!ok_) return;
        }
        const std::size_t n = std::min(bytes, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, p, n);
        used_ += n;
        p += n;
        bytes -= n;
    }
}

void BlockWriter::flush() {
    if (ok_ && used_ > 0) {
        file_.write(buffer_.data(), static_cast<std::streamsize>(used_));
        if (!file_) ok_ = false;
    }
    // Emptied even after a failure: the pending bytes are dropped.
    used_ = 0;
}

bool BlockWriter::close() {
    // A second close, such as the destructor's after an explicit one, returns the earlier result;
    // a file that never opened gives false.
    if (!file_.is_open()) return ok_;
    flush();
    file_.close();
    // Closing pushes out what the stream itself still holds, which can fail too, so the state is
    // checked once more afterwards.
    if (file_.fail()) ok_ = false;
    return ok_;
}

} // namespace kymata
