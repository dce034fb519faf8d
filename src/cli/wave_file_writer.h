#pragma once
// Stereo WAV files of 16 or 24 bits or 32-bit float, written block by block into
// a temporary file beside the target, which replaces the target only when
// complete.
#include <memory>
#include <string>

namespace kymata::cli {

enum class WaveBits { k16, k24, k32Float };

class WaveFileWriter {
public:
    WaveFileWriter();
    ~WaveFileWriter(); // a file not committed is removed
    WaveFileWriter(const WaveFileWriter&) = delete;
    WaveFileWriter& operator=(const WaveFileWriter&) = delete;

    // false with the reason in error.
    bool Open(const std::string& path, int sampleRate, WaveBits bits, std::string& error);
    // Samples in -1..1 (beyond that clipped).
    bool Write(const float* left, const float* right, int frames, std::string& error);
    // Closes the file and moves it to the target path.
    bool Commit(std::string& error);

private:
    struct File;
    std::unique_ptr<File> file_;
    std::string path_, tempPath_;
};

} // namespace kymata::cli
