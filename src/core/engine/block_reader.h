// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A binary input read through a large buffer. A read that cannot be completed
// fails the reader for good; it then yields nothing more.
#include <cstddef>
#include <cstring>
#include <istream>
#include <vector>

namespace kymata {

class BlockReader {
public:
    // Reads from in (not owned) from its current position on.
    explicit BlockReader(std::istream* in = nullptr, std::size_t bufferBytes = 1 << 16);

    // Starts over on another stream (or none), dropping what was buffered.
    void reset(std::istream* in);
    bool ok() const { return ok_; }
    // Copies exactly bytes bytes to data and returns true; false (and the reader
    // fails) when the input ends first; bytes not read are then zero.
    // Inline: a render reads one small record a sample.
    bool read(void* data, std::size_t bytes) {
        if (ok_ && bytes <= len_ - pos_) {
            std::memcpy(data, buffer_.data() + pos_, bytes);
            pos_ += bytes;
            return true;
        }
        return readThroughRefill(data, bytes);
    }

private:
    bool readThroughRefill(void* data, std::size_t bytes);

    std::istream* in_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool ok_;
};

} // namespace kymata
