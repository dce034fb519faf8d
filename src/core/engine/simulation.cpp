// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/simulation.h"

#include "core/audio/input_wav.h"
#include "core/base/little_endian.h"
#include "core/engine/block_writer.h"
#include "core/engine/working_folder.h"
#include "core/model/cp1252.h"
#include "core/model/file_io.h"
#include "platform/work_folder.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace kymata {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// Less free space than this in the working folder after a failed write: full.
constexpr std::uintmax_t kRoomMargin = 1 << 20;
// The largest run whose RIFF size (4 bytes per frame + 36) fits 32 bits.
constexpr std::int64_t kMaxFrames = (0xFFFFFFFFll - 36) / 4;

// Lays out the plain 44-byte PCM header for two channels of 16 bits, 4 bytes per frame. frames
// must not exceed kMaxFrames, or the 32-bit size at offset 4 wraps. One second at 44100 Hz gives
// 176400 data bytes and a RIFF size of 176436.
void MakeHeader(std::uint8_t (&h)[kHeaderBytes], std::uint32_t frames, std::uint32_t fs) {
    std::memcpy(h + 0, "RIFF", 4);
    PutLe32(h + 4, frames * 4 + 36);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);
    PutLe16(h + 22, 2);
    PutLe32(h + 24, fs);
    PutLe32(h + 28, fs * 4);
    PutLe16(h + 32, 4);
    PutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, frames * 4);
}

// round(value) to the nearest, ties to even, as an int16. The scale makes the
// peak 32767, so only a degenerate peak (a subnormal) could reach beyond.
std::int16_t ToSample(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= -32768.0)) return r < 0.0 ? -32768 : 0; // -inf, or not-a-number
    if (r > 32767.0) return 32767;
    return static_cast<std::int16_t>(r);
}

// Makes the size fields of the WAV file at path describe the whole frames it
// holds, cutting off a partial frame. A file too short for its header is removed.
void MatchWaveSizesToData(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return;
    if (size < kHeaderBytes) {
        std::filesystem::remove(path, ec);
        return;
    }
    // A file of 1050 bytes holds 251 whole frames: it is cut to 1048 bytes, with 1004 in the data
    // field and 1040 in the RIFF field.
    const std::uintmax_t frames = std::min<std::uintmax_t>((size - kHeaderBytes) / 4,
                                                           static_cast<std::uintmax_t>(kMaxFrames));
    std::filesystem::resize_file(path, kHeaderBytes + frames * 4, ec);
    // Opening with in and out together does not truncate, so the samples stay while two fields are
    // overwritten.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    std::uint8_t field[4];
    const auto dataBytes = static_cast<std::uint32_t>(frames * 4);
    PutLe32(field, dataBytes + 36);
    f.seekp(4);
    f.write(reinterpret_cast<const char*>(field), 4);
    PutLe32(field, dataBytes);
    f.seekp(40);
    f.write(reinterpret_cast<const char*>(field), 4);
    f.close();
    // ec still holds the result of resize_file here, so a failed cut, open or write ends in
    // removal rather than in a header that disagrees with the data.
    if (ec || f.fail()) std::filesystem::remove(path, ec);
}

// Why a working file could not be written, when the disk says: it is full (or
// nearly: less than a block of the writer's buffer left). Empty otherwise.
std::string RoomDetail() {
    std::error_code ec;
    std::string folder = WorkingFolder();
    if (folder.empty()) folder = std::filesystem::current_path(ec).string();
    const std::filesystem::space_info room = std::filesystem::space(folder, ec);
    if (ec || room.available >= kRoomMargin) return {};
    return "not enough room for the working files in " + folder;
}

} // namespace

const char* RenderErrorMessage(RenderError code) {
    switch (code) {
    case kRenderInputNotFound:
        return "Input File not found!";
    case kRenderOutputInvalid:
        return "Output File not valid!";
    case kRenderInputInvalid:
        return "Input File not valid!";
    case kRenderTempInvalid:
        return "Temp. File not valid!";
    default:
        return "";
    }
}

// A separator at the very end gives an empty name, which the callers test for. The colon counts
// only when there is no slash: "C:take.wav" gives "take.wav".
std::string LastPathComponent(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) cut = path.find_last_of(':');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {

// The run's own search (the path, then its last component in the current
// directory), then the model's folder; empty when nothing is found.
std::string FindInput(const std::string& inputFile, const std::string& modelPath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto isFile = [&ec](const fs::path& p) {
        return fs::exists(p, ec) && !fs::is_directory(p, ec);
    };
    if (isFile(inputFile) || isFile(LastPathComponent(inputFile))) return inputFile;
    if (modelPath.empty()) return {};
    const fs::path folder = fs::path(modelPath).parent_path();
    if (fs::path(inputFile).is_relative() && isFile(folder / inputFile))
        return (folder / inputFile).string();
    const std::string name = LastPathComponent(inputFile);
    if (!name.empty() && isFile(folder / name)) return (folder / name).string();
    return {};
}

} // namespace

std::string InputPathBesideModel(const std::string& inputFile, const std::string& modelPath) {
    if (inputFile.empty()) return inputFile;
    if (std::string found = FindInput(inputFile, modelPath); !found.empty()) return found;
    // Texts of a model file are Windows-1252, as the JSON form and models made
    // elsewhere store a path: a file named by those letters here has their
    // UTF-8 bytes.
    const std::string letters = Cp1252ToUtf8(inputFile);
    if (letters != inputFile)
        if (std::string found = FindInput(letters, modelPath); !found.empty()) return found;
    return inputFile;
}

int RenderTotal(int fs, double seconds) {
    const double samples = std::nearbyint(static_cast<double>(fs) * seconds);
    // The negated test also catches not-a-number, for which the cast to int would be undefined.
    // 44100 Hz for 2.5 seconds gives 110250.
    if (!(samples > 0.0)) return 0;
    if (samples > static_cast<double>(kMaxFrames)) return static_cast<int>(kMaxFrames);
    return static_cast<int>(samples);
}

Simulation::Simulation(const RenderOptions& options, EngineArrays& arrays, RenderProgress* progress,
                       std::string name)
    : Simulation(options, arrays, progress, std::move(name), options.inputFileString()) {}

Simulation::Simulation(const RenderOptions& options, EngineArrays& arrays, RenderProgress* progress,
                       std::string name, std::string inputFile)
    : options_(options), arrays_(arrays), progress_(progress), name_(std::move(name)),
      inputFile_(std::move(inputFile)) {
    resetRun();
    openInput();
}

void Simulation::resetRun() {
    n_ = 0;
    maxLeft_ = maxRight_ = 0.0;
    inLeft_ = inRight_ = 0.0;
    outLeft_ = outRight_ = 0.0;
}

void Simulation::openInput() {
    total_ = RenderTotal(options_.sampleRate, options_.renderLength);
    inputFrames_ = 0;
    inputPath_.clear();
    if (inputFile_.empty()) return;

    namespace fs = std::filesystem;
    std::error_code ec;
    std::string path = inputFile_;
    // A model moved to another machine keeps its input path; the file is then
    // looked for in the current directory.
    if (!fs::exists(path, ec) || fs::is_directory(path, ec)) path = LastPathComponent(path);
    inputPath_ = path;

    switch (input_.open(path)) {
    case InputWavStatus::kOk:
        inputFrames_ = static_cast<int>(input_.frames());
        return;
    case InputWavStatus::kInvalid:
        error_ = kRenderInputInvalid;
        return;
    default:
        error_ = kRenderInputNotFound;
        return;
    }
}

void Simulation::closeInput() {
    input_.close();
}

void Simulation::restart() {
    closeInput();
    resetRun();
    openInput();
}

void Simulation::sample() {
    if (n_ < inputFrames_) {
        std::int16_t left = 0, right = 0;
        input_.readFrame(&left, &right); // a file cut short reads zeros
        inLeft_ = left / 32767.0;
        inRight_ = right / 32767.0;
    } else {
        inLeft_ = inRight_ = 0.0;
    }
    arrays_.advance(inLeft_, inRight_, outLeft_, outRight_);
    if (std::fabs(outLeft_) > maxLeft_) maxLeft_ = std::fabs(outLeft_);
    if (std::fabs(outRight_) > maxRight_) maxRight_ = std::fabs(outRight_);
    // Saturates instead of wrapping when a 3D view runs for years.
    if (n_ < std::numeric_limits<int>::max()) ++n_;
}

RenderError Simulation::renderToFile() {
    if (error_ != kRenderOk) return error_;

    bool tempFailed = false;
    {
        if (!platform::CreateWorkingFile(TempSamplesPath(), &errorDetail_)) {
            error_ = kRenderTempInvalid;
            return error_;
        }
        BlockWriter temp(TempSamplesPath());
        resetRun();
        int cursor = 1;
        bool stop = false;
        while (temp.ok() && n_ < total_ && !stop) {
            if (n_ % kProgressInterval == 1 && progress_ != nullptr) {
                progress_->setCursor(static_cast<RenderCursor>(cursor));
                cursor = cursor % 3 + 1;
                stop = progress_->onProgress(n_, total_, ProgressTitle(name_, n_, total_));
            }
            sample();
            const double record[2] = {outLeft_, outRight_};
            temp.write(record, sizeof record);
        }
        tempFailed = !temp.close();
    }
    if (tempFailed) {
        error_ = kRenderTempInvalid;
        errorDetail_ = RoomDetail();
        return error_;
    }

    std::ifstream tempIn(TempSamplesPath(), std::ios::binary | std::ios::in);
    if (!tempIn.is_open()) {
        error_ = kRenderTempInvalid;
        return error_;
    }
    BlockReader temp(&tempIn);
    int framesWritten = 0;
    const RenderError code = writeWave(temp, framesWritten);
    if (code != kRenderOk) error_ = code;
    if (!temp.ok()) error_ = kRenderTempInvalid;
    return error_;
}

// Converts the temporary records into KYMTEMP.WAV, each channel scaled so that
// its peak becomes 32767. A run stopped early (or a temporary file cut short)
// leaves fewer records than the run's total: the header then announces exactly
// the frames written, so the file is never inconsistent.
RenderError Simulation::writeWave(BlockReader& temp, int& framesWritten) {
    framesWritten = 0;
    const std::string wavePath = TempWavePath();
    if (!platform::CreateWorkingFile(wavePath, &errorDetail_)) return kRenderOutputInvalid;
    BlockWriter out(wavePath);
    if (!out.ok()) return kRenderOutputInvalid;
    if (progress_ != nullptr) progress_->setCursor(RenderCursor::kHourglass);

    const auto fs = static_cast<std::uint32_t>(options_.sampleRate);
    std::uint8_t header[kHeaderBytes];
    MakeHeader(header, static_cast<std::uint32_t>(total_), fs);
    out.write(header, sizeof header);

    const double sL = maxLeft_ > 0.0 ? 32767.0 / maxLeft_ : 1.0;
    const double sR = maxRight_ > 0.0 ? 32767.0 / maxRight_ : 1.0;
    while (temp.ok() && framesWritten < total_) {
        double record[2];
        if (!temp.read(record, sizeof record)) break;
        std::uint8_t frame[4];
        PutLe16(frame, static_cast<std::uint16_t>(ToSample(record[0] * sL)));
        PutLe16(frame + 2, static_cast<std::uint16_t>(ToSample(record[1] * sR)));
        out.write(frame, sizeof frame);
        ++framesWritten;
    }
    const bool written = out.close();
    if (progress_ != nullptr) progress_->setCursor(RenderCursor::kArrow);

    if (!written || framesWritten != total_) MatchWaveSizesToData(wavePath);
    if (!written) errorDetail_ = RoomDetail();
    return written ? kRenderOk : kRenderOutputInvalid;
}

bool Simulation::fastForward(double seconds) {
    total_ = RenderTotal(options_.sampleRate, seconds);
    resetRun();
    int cursor = 1;
    bool stop = false;
    while (n_ < total_ && !stop) {
        if (n_ % kProgressInterval == 1 && progress_ != nullptr) {
            progress_->setCursor(static_cast<RenderCursor>(cursor));
            cursor = cursor % 3 + 1;
            stop = progress_->stopRequested();
        }
        sample();
    }
    if (progress_ != nullptr) progress_->setCursor(RenderCursor::kArrow);
    return stop;
}

RenderError Simulation::report(RenderProgress* owner) const {
    // The system's message stays the first line; what is known of the cause follows.
    if (error_ != kRenderOk && owner != nullptr)
        owner->showError(errorDetail_.empty()
                             ? std::string(RenderErrorMessage(error_))
                             : std::string(RenderErrorMessage(error_)) + "\n" + errorDetail_);
    return error_;
}

} // namespace kymata
