// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/emulated_board.h"

#include "core/dsp/dsp_program_image.h"

namespace kymata {

using namespace dspport;

EmulatedBoard::EmulatedBoard(std::uint16_t base, double crossfadeSeconds)
    : base_(base), dsp_(crossfadeSeconds) {}

std::uint8_t EmulatedBoard::in(std::uint16_t port) {
    if (port < base_ || port > base_ + 15) return 0xFF;
    switch (port - base_) {
    case kStatus:
        // Loading takes a word per write and our program takes words at
        // once; an idle DSP (no program yet) lets words fall through. A
        // program that is not ours never drains the registers.
        return state_ != State::Halted ? kStatusReady : 0;
    case kVector:
        return vector_;
    case kAux:
        return 0;
    case kReset:
        return static_cast<std::uint8_t>(0x80 | (state_ == State::PowerOn ? 0 : kResetReady));
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return 0x80; // signature: bit 7 set, bit 6 clear
    default:
        return 0;
    }
}

void EmulatedBoard::out(std::uint16_t port, std::uint8_t value) {
    if (port < base_ || port > base_ + 15) return;
    const auto event = decoder_.decode(static_cast<std::uint16_t>(port - base_), value);
    if (!event) return;
    switch (event->kind) {
    case PortEvent::Start:
        if (value & kStartProgram) start();
        break;
    case PortEvent::Command:
        if (value & kCommandFlag) {
            vector_ = static_cast<std::uint8_t>(event->value);
            if (state_ == State::Running) dsp_.hostCommand(static_cast<int>(event->value));
        }
        break;
    case PortEvent::Word:
        word(event->value);
        break;
    case PortEvent::Reset:
        reset();
        break;
    }
}

void EmulatedBoard::reset() {
    dsp_.stop();
    state_ = State::Loading;
    vector_ = 15;
    program_.clear();
    programCount_ = 0;
}

void EmulatedBoard::start() {
    // Only a freshly loaded program starts; a second start write is ignored.
    if (state_ != State::Loading) return;
    if (VerifyProgramImage(program_)) {
        state_ = State::Running;
        dsp_.start();
    } else {
        state_ = State::Halted;
    }
}

void EmulatedBoard::word(std::uint32_t word) {
    switch (state_) {
    case State::Loading:
        if (program_.size() < static_cast<std::size_t>(kProgramMemoryWords))
            program_.push_back(word);
        ++programCount_;
        break;
    case State::Running:
        dsp_.hostWord(word);
        break;
    default:
        break;
    }
}

} // namespace kymata
