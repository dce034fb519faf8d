// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A binary output file written through a large buffer. Once a write fails the
// writer stays failed, like the stream beneath it.
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kymata {

class BlockWriter {
public:
    // Creates (truncates) path; ok() tells whether that worked.
    explicit BlockWriter(const std::string& path, std::size_t bufferBytes = 1 << 16);
    ~BlockWriter();

    bool ok() const { return ok_; }
    // Appends bytes (kept in the buffer until it is full). Inline: a render
    // writes one small record a sample, which then costs a plain copy.
    void write(const void* data, std::size_t bytes) {
        if (ok_ && bytes <= buffer_.size() - used_) {
            std::memcpy(buffer_.data() + used_, data, bytes);
            used_ += bytes;
            return;
        }
        writeThroughFlush(data, bytes);
    }
    // Writes the buffer out and closes; returns whether every byte reached the file.
    bool close();

private:
    void writeThroughFlush(const void* data, std::size_t bytes);
    void flush();

    std::ofstream file_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool ok_ = false;
};

} // namespace kymata
