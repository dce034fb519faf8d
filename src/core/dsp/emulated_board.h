// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated DSP board: sixteen ports at a base address (0x300 unless told),
// with the signature, the reset handshake, the program loader behind the data
// registers and the start through the control register. A started program
// that passes the image check (see dsp_program_image.h) runs as the emulated
// DSP program; any other program halts and takes no words.
//
// Ports outside the board read as an empty bus (0xFF). Port calls come from
// one thread; the audio thread only touches dsp().realtime().
#include "core/dsp/emulated_dsp.h"
#include "core/dsp/port_io.h"
#include "core/dsp/port_write_decoder.h"

#include <cstdint>
#include <vector>

namespace kymata {

class EmulatedBoard final : public PortIo {
public:
    enum class State {
        PowerOn, // nothing loaded yet, no reset seen
        Loading, // reset: data words go into program memory
        Running, // our program runs and serves host commands
        Halted,  // a program that is not ours was started
    };

    explicit EmulatedBoard(std::uint16_t base = dspport::kFirstBase,
                           double crossfadeSeconds = 0.01);

    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;

    State state() const { return state_; }
    std::uint16_t base() const { return base_; }

    EmulatedDsp& dsp() { return dsp_; }

private:
    void reset();
    void start();
    void word(std::uint32_t word);

    std::uint16_t base_;
    State state_ = State::PowerOn;
    PortWriteDecoder decoder_;
    std::uint8_t vector_ = 15;
    std::vector<std::uint32_t> program_;
    long programCount_ = 0;
    EmulatedDsp dsp_;
};

} // namespace kymata
