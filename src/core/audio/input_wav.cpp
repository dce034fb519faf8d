// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audio/input_wav.h"

#include "core/audio/wav_header.h"
#include "core/engine/simulation.h"
#include "core/model/file_io.h"

#include <algorithm>

namespace kymata {

// Streams stereo 16-bit frames out of a WAV held on disk or as a copy in memory. Both ways of
// opening drop what was open before, then share start(), which checks the header, counts the
// frames and hands the stream to the block reader. Every failure leaves the object closed, with
// in_ null. Reads advance one shared position, so readAll() expects to run before any readFrame().
InputWavStatus InputWav::open(const std::string& path) {
    close();
    // Only a plain file: a folder is none, and a FIFO or device would block.
    if (path.empty() || KindOfPath(path) != PathKind::kRegular) return InputWavStatus::kNotFound;
    file_.open(path, std::ios::binary | std::ios::in);
    if (!file_.is_open()) {
        close();
        return InputWavStatus::kNotFound;
    }
    return start(file_);
}

InputWavStatus InputWav::openCopy(const std::vector<std::uint8_t>& bytes) {
    close();
    copy_.str(std::string(bytes.begin(), bytes.end()));
    return start(copy_);
}

InputWavStatus InputWav::start(std::istream& in) {
    std::uint32_t dataBytes = 0;
    if (ReadStreamWaveHeader(in, dataBytes) != kPlayOk) {
        close();
        return InputWavStatus::kInvalid;
    }
    // Two 16-bit samples make 4 bytes; a part frame in the announced size is dropped.
    frames_ = dataBytes / 4;
    const std::streamoff start = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(start);
    const auto bytesHeld = static_cast<std::uint64_t>(std::max<std::streamoff>(0, end - start));
    // Rounded up so that a part frame counts, then capped by the header: 10 bytes left with 100
    // frames announced hold 3 frames.
    held_ = std::min<std::int64_t>(frames_, static_cast<std::int64_t>((bytesHeld + 3) / 4));
    // A failed seek above keeps the stream failed, so one test covers them all.
    if (!in) {
        close();
        return InputWavStatus::kNotFound;
    }
    in_ = &in;
    reader_.reset(&in);
    return InputWavStatus::kOk;
}

void InputWav::close() {
    reader_.reset(nullptr);
    in_ = nullptr;
    if (file_.is_open()) file_.close();
    // Reading to the end leaves error bits that closing does not clear.
    file_.clear();
    copy_.str({});
    copy_.clear();
    frames_ = held_ = 0;
}

InputWavStatus InputWav::readAll(std::vector<std::int16_t>* samples, std::int64_t maxFrames) {
    samples->clear();
    // Tested before the resize, so a file over the limit costs no memory.
    if (held_ > maxFrames) return InputWavStatus::kTooLong;
    samples->resize(static_cast<std::size_t>(held_) * 2);
    for (std::int64_t i = 0; i < held_; ++i)
        readFrame(&(*samples)[static_cast<std::size_t>(2 * i)],
                  &(*samples)[static_cast<std::size_t>(2 * i + 1)]);
    return InputWavStatus::kOk;
}

std::string InputWav::message(InputWavStatus status, std::int64_t maxFrames) {
    switch (status) {
    case InputWavStatus::kOk:
        return {};
    case InputWavStatus::kNotFound:
        return RenderErrorMessage(kRenderInputNotFound);
    case InputWavStatus::kInvalid:
        return RenderErrorMessage(kRenderInputInvalid);
    case InputWavStatus::kTooLong:
        break;
    }
    // At 4 bytes a frame, 67108864 frames read as 256 MB.
    return "the input file is longer than the " + std::to_string(maxFrames) + " frames (" +
           std::to_string(maxFrames * 4 / (1024 * 1024)) + " MB) an instrument holds in memory";
}

} // namespace kymata
