#pragma once
// A binary output file written through a large buffer. Once a write fails the
// writer stays failed, like the stream beneath it.
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

namespace kymata {

class BlockWriter {
public:
    // Creates (truncates) path; ok() tells whether that worked.
    explicit BlockWriter(const std::string& path, std::size_t bufferBytes = 1 << 13);
    ~BlockWriter();

    bool ok() const { return ok_; }
    // Appends bytes (kept in the buffer until it is full).
    void Write(const void* data, std::size_t bytes);
    // Writes the buffer out and closes; returns whether every byte reached the file.
    bool Close();

private:
    void Flush();

    std::ofstream file_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool ok_ = false;
};

} // namespace kymata
