// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sixteen I/O ports of the DSP board as the host sees them. Every DSP
// operation goes through this interface, so the same protocol code drives the
// emulated board, no board or a real card.
#include <cstdint>

namespace kymata {

class PortIo {
public:
    virtual ~PortIo() = default;
    // Reads one byte from an I/O port.
    virtual std::uint8_t in(std::uint16_t port) = 0;
    // Writes one byte to an I/O port.
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
};

// Register offsets from the board's base port.
namespace dspport {
inline constexpr std::uint16_t kControl = 0;
inline constexpr std::uint16_t kCommand = 1;
inline constexpr std::uint16_t kStatus = 2;
inline constexpr std::uint16_t kVector = 3;
inline constexpr std::uint16_t kAux = 4;
inline constexpr std::uint16_t kDataHigh = 5;
inline constexpr std::uint16_t kDataMid = 6;
inline constexpr std::uint16_t kDataLow = 7;
inline constexpr std::uint16_t kReset = 9;
inline constexpr std::uint16_t kSignatureFirst = 9;
inline constexpr std::uint16_t kSignatureLast = 15;

inline constexpr std::uint8_t kStatusReady = 0x02; // data registers can take a word
inline constexpr std::uint8_t kResetReady = 0x20;  // the DSP can take a program
inline constexpr std::uint8_t kStartProgram = 8;   // written to the control register
inline constexpr std::uint8_t kCommandFlag = 128;  // added to a host command number

// Program words the board's memory holds (a 16-bit address space); a program
// file that sends more is refused.
inline constexpr long kProgramMemoryWords = 65536;

inline constexpr std::uint16_t kFirstBase = 0x300;
inline constexpr std::uint16_t kLastBase = 0x410;
} // namespace dspport

// Host commands the DSP program serves.
enum DspCommand : int {
    CmdConverter = 26,
    CmdModel = 27,
    CmdCurveTable = 28,
    CmdFader1 = 29,
    CmdFader2 = 30,
};

} // namespace kymata
