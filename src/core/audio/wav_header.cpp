// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audio/wav_header.h"

#include "core/base/little_endian.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace kymata {

namespace {

// A header cut short is refused like a wrong one: its missing bytes read as zero.
bool HeaderAccepted(const WaveHeader& h) {
    return std::memcmp(h.bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(h.bytes.data() + 8, "WAVE", 4) == 0 && h.formatTag() == 1;
}

} // namespace

std::uint32_t WaveHeader::formatLength() const {
    return Le32(bytes.data() + 16);
}
std::uint16_t WaveHeader::formatTag() const {
    return Le16(bytes.data() + 20);
}
std::uint16_t WaveHeader::channels() const {
    return Le16(bytes.data() + 22);
}
std::uint32_t WaveHeader::samplesPerSec() const {
    return Le32(bytes.data() + 24);
}
std::uint32_t WaveHeader::avgBytesPerSec() const {
    return Le32(bytes.data() + 28);
}
std::uint16_t WaveHeader::blockAlign() const {
    return Le16(bytes.data() + 32);
}
std::uint16_t WaveHeader::bitsPerSample() const {
    return Le16(bytes.data() + 34);
}

PlayResult ReadStreamWaveHeader(std::istream& in, WaveHeader& header, std::uint32_t& dataBytes) {
    // A stream left at its end by an earlier read must still be able to seek back.
    in.clear();
    if (!in.seekg(0)) return kPlayNotPcm;
    WaveHeader read;
    in.read(reinterpret_cast<char*>(read.bytes.data()), read.bytes.size());
    if (in.gcount() != static_cast<std::streamsize>(read.bytes.size()) || !HeaderAccepted(read))
        return kPlayNotPcm;

    // Only the position right after the format chunk is tried; 64-bit so that a huge
    // length cannot wrap around to an earlier offset.
    const std::uint64_t chunkAt = 20 + static_cast<std::uint64_t>(read.formatLength());
    in.clear();
    if (!in.seekg(static_cast<std::streamoff>(chunkAt))) return kPlayNotPcm;
    std::uint8_t chunk[8] = {};
    in.read(reinterpret_cast<char*>(chunk), sizeof chunk);
    if (in.gcount() != static_cast<std::streamsize>(sizeof chunk) ||
        std::memcmp(chunk, "data", 4) != 0)
        return kPlayNotPcm;

    header = read;
    dataBytes = Le32(chunk + 4);
    return kPlayOk;
}

PlayResult ReadStreamWaveHeader(std::istream& in, std::uint32_t& dataBytes) {
    WaveHeader header;
    return ReadStreamWaveHeader(in, header, dataBytes);
}

bool OpenWaveFile(const std::string& path, std::ifstream& in) {
    // A folder opens as a stream here but is no file to play, and a FIFO or
    // device would block the open or the reads for ever.
    std::error_code ec;
    if (std::filesystem::status(path, ec).type() != std::filesystem::file_type::regular)
        return false;
    in.open(path, std::ios::binary);
    return in.is_open();
}

PlayResult ReadWaveHeader(const std::string& path, WaveHeader& header) {
    std::ifstream in;
    if (!OpenWaveFile(path, in)) return kPlayFileNotFound;
    std::uint32_t dataBytes = 0;
    return ReadStreamWaveHeader(in, header, dataBytes);
}

PlayResult CheckWaveFile(const std::string& path) {
    WaveHeader header;
    return ReadWaveHeader(path, header);
}

std::string RenderInputProblem(const WaveHeader& header) {
    if (header.channels() != 2 || header.bitsPerSample() != 16)
        return "It should be a stereo 16bit File !";
    // The stored rate has 16 bits; cutting 96000 Hz to them would render the
    // input at 30464 Hz.
    if (header.samplesPerSec() == 0 || header.samplesPerSec() > 65535)
        return "The sample rate of this file (" + std::to_string(header.samplesPerSec()) +
               " Hz) cannot be used: it must lie between 1 and 65535 Hz.";
    return {};
}

} // namespace kymata
