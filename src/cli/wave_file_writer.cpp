// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/wave_file_writer.h"

#include "core/model/file_io.h"

#include <sndfile.h>

#include <filesystem>
#include <vector>

namespace kymata::cli {

// Writes stereo sound to a working WAV file through libsndfile and copies it over the target only
// once it is complete. The calls must run Open, Write for each block, then Commit, which gives up
// the handle. This struct owns the handle and the interleaving buffer, which is reused between
// blocks.
struct WaveFileWriter::File {
    SNDFILE* handle = nullptr;
    std::vector<float> frames;
    ~File() {
        if (handle != nullptr) sf_close(handle);
    }
};

int WaveFrameBytes(WaveBits bits) {
    // Two channels of 2, 3 or 4 bytes each.
    return bits == WaveBits::k16 ? 4 : bits == WaveBits::k24 ? 6 : 8;
}

WaveFileWriter::WaveFileWriter() = default;

WaveFileWriter::~WaveFileWriter() {
    // Closes the file before deleting it, since some platforms refuse to remove an open file. The
    // error code keeps the destructor from throwing.
    file_.reset();
    if (workPath_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(workPath_, ec);
}

bool WaveFileWriter::Open(const std::string& workPath, int sampleRate, WaveBits bits,
                          std::string& error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (bits == WaveBits::k16   ? SF_FORMAT_PCM_16
                                   : bits == WaveBits::k24 ? SF_FORMAT_PCM_24
                                                           : SF_FORMAT_FLOAT);
    auto file = std::make_unique<File>();
    // Remembered before the open, so the destructor also removes what a failed open may leave.
    workPath_ = workPath;
    file->handle = sf_open(workPath.c_str(), SFM_WRITE, &info);
    if (file->handle == nullptr) {
        error = sf_strerror(nullptr);
        return false;
    }
    // Integer files clip what lies past full scale instead of wrapping it.
    sf_command(file->handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    file_ = std::move(file);
    return true;
}

bool WaveFileWriter::Write(const float* left, const float* right, int frames, std::string& error) {
    std::vector<float>& f = file_->frames;
    // Left and right alternate: frame n goes to 2n and 2n + 1, so 3 frames fill 6 floats.
    f.resize(2 * static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) {
        f[2 * static_cast<std::size_t>(n)] = left[n];
        f[2 * static_cast<std::size_t>(n) + 1] = right[n];
    }
    if (sf_writef_float(file_->handle, f.data(), frames) != frames) {
        error = sf_strerror(file_->handle);
        return false;
    }
    return true;
}

bool WaveFileWriter::Commit(const std::string& target, std::string& error) {
    // Closing completes the header and can itself fail, so its result counts. The handle is then
    // cleared, or ~File would close it a second time.
    const int closed = sf_close(file_->handle);
    file_->handle = nullptr;
    file_.reset();
    if (closed != 0) {
        error = sf_error_number(closed);
        return false;
    }
    return ReplaceFileWithCopy(target, workPath_, &error);
}

} // namespace kymata::cli
