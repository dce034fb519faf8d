// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/block_reader.h"

#include <algorithm>
#include <cstring>

namespace kymata {

// A reader without a stream starts out failed, so reads yield zeros until reset supplies one.
BlockReader::BlockReader(std::istream* in, std::size_t bufferBytes)
    : in_(in), buffer_(bufferBytes), ok_(in != nullptr) {}

void BlockReader::reset(std::istream* in) {
    in_ = in;
    pos_ = len_ = 0;
    ok_ = in != nullptr;
}

bool BlockReader::readThroughRefill(void* data, std::size_t bytes) {
    char* p = static_cast<char*>(data);
    // Clears the whole target first, so whatever a failed read does not reach is already zero.
    std::memset(p, 0, bytes);
    if (!ok_) return false;
    while (bytes > 0) {
        // A record may straddle refills or exceed the buffer; each pass copies what is there and
        // then fetches more.
        if (pos_ == len_) {
            in_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
            len_ = static_cast<std::size_t>(in_->gcount());
            pos_ = 0;
            // A short block is still used; only a refill that brings nothing fails the reader.
            if (len_ == 0) {
                ok_ = false;
                return false;
            }
        }
        const std::size_t n = std::min(bytes, len_ - pos_);
        std::memcpy(p, buffer_.data() + pos_, n);
        pos_ += n;
        p += n;
        bytes -= n;
    }
    return true;
}

} // namespace kymata
