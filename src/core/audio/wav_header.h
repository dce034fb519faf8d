// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WAV header checks shared by the player, the render engine's input file and the
// render options dialog.
#include <array>
#include <cstdint>
#include <fstream>
#include <istream>
#include <string>

namespace kymata {

// Result codes of playback and of the header checks.
enum PlayResult : int {
    kPlayOk = 0,
    kPlayNoMemory = 1,     // "Not enough memory available !"
    kPlayDeviceInUse = 2,  // "Output device is in use !"
    kPlayFileNotFound = 3, // "File not found!"
    kPlayNotSupported = 4, // "Output device didn´t feature this sound !"
    kPlayNotPcm = 5,       // "File isn´t a PCM coded WAV-File !"
    kPlayBusy = 6,         // "Sound is playing, try again later !"
};

// The first 36 bytes of a WAV file with accessors for the fields the program uses.
struct WaveHeader {
    std::array<std::uint8_t, 36> bytes{};
    std::uint32_t formatLength() const; // L, the fmt chunk length at offset 16
    std::uint16_t formatTag() const;
    std::uint16_t channels() const;
    std::uint32_t samplesPerSec() const;
    std::uint32_t avgBytesPerSec() const;
    std::uint16_t blockAlign() const;
    std::uint16_t bitsPerSample() const;
};

// Opens path for reading as a WAV file; false when it cannot be opened or is no
// plain file (a folder, FIFO or device: the "File not found!" case).
bool OpenWaveFile(const std::string& path, std::ifstream& in);

// Opens path, checks the header and the data chunk header at 20 + L: 0, 3 or 5.
PlayResult CheckWaveFile(const std::string& path);
// As CheckWaveFile, and on 0 copies the 36 header bytes to header (else unchanged).
PlayResult ReadWaveHeader(const std::string& path, WaveHeader& header);
// On an open stream: checks the header, reads the data chunk header at 20 + L and
// leaves the stream at the first sample byte with dataBytes = D. 0 or 5.
PlayResult ReadStreamWaveHeader(std::istream& in, std::uint32_t& dataBytes);
// As above, and on 0 also copies the 36 header bytes to header (else unchanged).
PlayResult ReadStreamWaveHeader(std::istream& in, WaveHeader& header, std::uint32_t& dataBytes);

// What an input file of a render must be beyond the player's checks: two
// channels of 16 bits at a rate the settings block can store (1 to 65535 Hz).
// Empty when header passes, else the message that refuses it.
std::string RenderInputProblem(const WaveHeader& header);

} // namespace kymata
