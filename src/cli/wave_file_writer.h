// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stereo WAV files of 16 or 24 bits or 32-bit float, written block by block into
// a working file, which replaces the target only when complete.
#include <memory>
#include <string>

namespace kymata::cli {

enum class WaveBits { k16, k24, k32Float };

// Bytes of one stereo frame.
int WaveFrameBytes(WaveBits bits);

class WaveFileWriter {
public:
    WaveFileWriter();
    ~WaveFileWriter(); // a working file not committed is removed
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    // Starts the working file at workPath; false with the reason in error.
    bool Open(const std::string& workPath, int sampleRate, WaveBits bits, std::string& error);
    // Samples in -1..1 (beyond that clipped).
    bool Write(const float* left, const float* right, int frames, std::string& error);
    // Closes the working file and replaces target with it as every file is
    // saved: whole or not at all, through a link, never over a folder, device
    // or FIFO. False with the reason for a person in error.
    bool Commit(const std::string& target, std::string& error);

private:
    struct File;
    std::unique_ptr<File> file_;
    std::string workPath_;
};

} // namespace kymata::cli
