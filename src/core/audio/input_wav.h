// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The input WAV file of a render or an instrument: opened only when it is a
// plain file with a header a render accepts, then streamed frame by frame or
// read whole within a stated limit, so that what a file claims never decides
// how much memory it takes.
#include "core/engine/block_reader.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kymata {

enum class InputWavStatus {
    kOk,
    kNotFound, // no plain file there, or it cannot be opened ("Input File not found!")
    kInvalid,  // the header is not accepted ("Input File not valid!")
    kTooLong,  // more frames than the caller holds in memory
};

class InputWav {
public:
    // The most frames ReadAll holds: 64 Mi frames of two 16-bit samples, 256 MiB,
    // over 23 minutes at 48 kHz.
    static constexpr std::int64_t kMaxHeldFrames = std::int64_t{1} << 26;

    InputWav() = default;
    InputWav(const InputWav&) = delete;
    InputWav& operator=(const InputWav&) = delete;

    // Opens path (closing what was open) and leaves it at the first frame.
    InputWavStatus open(const std::string& path);
    // The same on a copy of a file's bytes (a plugin plays the copy a project kept).
    InputWavStatus openCopy(const std::vector<std::uint8_t>& bytes);
    void close();
    bool isOpen() const { return in_ != nullptr; }

    // Frames the header announces (whole stereo 16-bit frames of its data size).
    std::int64_t frames() const { return frames_; }
    // Frames the file holds of those: a file cut short holds fewer (the last
    // part frame counts as one).
    std::int64_t heldFrames() const { return held_; }

    // The next frame as left, right; zeros once the file ends (it then stays failed).
    void readFrame(std::int16_t* left, std::int16_t* right) {
        std::uint8_t frame[4];
        reader_.read(frame, sizeof frame);
        *left = static_cast<std::int16_t>(static_cast<std::uint16_t>(frame[0] | (frame[1] << 8)));
        *right = static_cast<std::int16_t>(static_cast<std::uint16_t>(frame[2] | (frame[3] << 8)));
    }

    // The held frames from the current position, interleaved left, right (a last
    // part frame filled with zeros). kTooLong, with *samples empty, when they
    // are more than maxFrames; memory is taken only for what is held.
    InputWavStatus readAll(std::vector<std::int16_t>* samples,
                           std::int64_t maxFrames = kMaxHeldFrames);

    // The reason for a person for a status that is not kOk: the render's
    // messages, and for kTooLong the limit.
    static std::string message(InputWavStatus status, std::int64_t maxFrames = kMaxHeldFrames);

private:
    InputWavStatus start(std::istream& in);

    std::ifstream file_;
    std::istringstream copy_;
    std::istream* in_ = nullptr;
    BlockReader reader_;
    std::int64_t frames_ = 0;
    std::int64_t held_ = 0;
};

} // namespace kymata
