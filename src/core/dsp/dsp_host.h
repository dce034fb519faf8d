// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host's side of the board's port interface: finding the board, resetting
// it, raising host commands and writing 24-bit words with or without the
// status handshake. Owns the board base port and the DSP-present flag.
#include "core/dsp/port_io.h"

#include <cstdint>
#include <functional>

namespace kymata {

class DspHost {
public:
    static constexpr std::uint32_t kWordPollLimit = 100000;
    static constexpr int kResetPollCount = 200;
    static constexpr int kResetDrainReads = 1000;
    static constexpr int kResetWaitMs = 20;

    // ports must outlive the host. The base port starts at 0x300 and the
    // DSP-present flag clear.
    explicit DspHost(PortIo& ports);

    PortIo& ports() { return ports_; }
    std::uint16_t basePort() const { return base_; }

    // Gates every sending operation of the model download, the converter and
    // the faders.
    bool present() const { return present_; }
    void setPresent(bool present) { present_ = present; }

    // The wait between reset polls (default: sleeps the given milliseconds).
    // Tests install one that returns at once.
    void setWait(std::function<void(int ms)> wait) { wait_ = std::move(wait); }
    // Sounded once per word the board did not take in time (default: nothing).
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    // Scans 0x300, 0x310 ... 0x410 for the signature; leaves the base port at
    // the first that answers (0x410 when none does) and sets the present flag
    // from one more probe there.
    void findBoard();
    // True when all of base+9 .. base+15 read with bit 7 set and bit 6 clear.
    bool probeBoard();
    // Resets the DSP and waits for it: up to 200 polls 20 ms apart for bit 5
    // of the reset register, 1000 discarded reads, then the vector checks.
    bool resetDsp();
    // Raises host command number (0..127).
    void sendHostCommand(int number);
    // Writes bits 16-23, 8-15, 0-7 of value to the data registers at once.
    void writeWord(std::uint32_t value);
    // Polls the status register (at most limit + 1 reads) for bit 1, then
    // writes the word in any case. Returns true when it timed out.
    bool sendWord(std::uint32_t value, std::uint32_t limit);
    // SendWord with the standard limit; a time-out beeps and the caller goes on.
    void sendWordOrBeep(std::uint32_t value);

private:
    std::uint8_t read(std::uint16_t offset) {
        return ports_.in(static_cast<std::uint16_t>(base_ + offset));
    }
    void write(std::uint16_t offset, std::uint8_t value) {
        ports_.out(static_cast<std::uint16_t>(base_ + offset), value);
    }

    PortIo& ports_;
    std::uint16_t base_ = dspport::kFirstBase;
    bool present_ = false;
    std::function<void(int)> wait_;
    std::function<void()> beep_;
};

// A real value as the 24-bit fraction the DSP program reads: 1.0 is 0x7FFFFF,
// negative values are the ones' complement of their magnitude (-1.0 is
// 0x800000, -0 is 0xFFFFFF). Magnitudes above 1 saturate at +-1; not-a-number
// gives 0.
std::uint32_t ToDspFraction(double v);
// The inverse, as the DSP program reads a fraction word (bits 0-23).
double FromDspFraction(std::uint32_t word);

} // namespace kymata
