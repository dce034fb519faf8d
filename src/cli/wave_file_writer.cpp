#include "cli/wave_file_writer.h"

#include <sndfile.h>

#include <filesystem>
#include <vector>

namespace kymata::cli {

struct WaveFileWriter::File {
    SNDFILE* handle = nullptr;
    std::vector<float> frames;
    ~File() {
        if (handle != nullptr) sf_close(handle);
    }
};

WaveFileWriter::WaveFileWriter() = default;

WaveFileWriter::~WaveFileWriter() {
    if (!file_) return;
    file_.reset();
    std::error_code ec;
    std::filesystem::remove(tempPath_, ec);
}

bool WaveFileWriter::Open(const std::string& path, int sampleRate, WaveBits bits,
                          std::string& error) {
    path_ = path;
    tempPath_ = path + ".partial";
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (bits == WaveBits::k16   ? SF_FORMAT_PCM_16
                                   : bits == WaveBits::k24 ? SF_FORMAT_PCM_24
                                                           : SF_FORMAT_FLOAT);
    auto file = std::make_unique<File>();
    file->handle = sf_open(tempPath_.c_str(), SFM_WRITE, &info);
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

bool WaveFileWriter::Commit(std::string& error) {
    const int closed = sf_close(file_->handle);
    file_->handle = nullptr;
    if (closed != 0) {
        error = sf_error_number(closed);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tempPath_, path_, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    file_.reset();
    return true;
}

} // namespace kymata::cli
