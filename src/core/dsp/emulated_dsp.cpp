// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/emulated_dsp.h"

#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_host.h"
#include "core/dsp/port_io.h"

#include <memory>

namespace kymata {

// Gathers the words of one host command at a time and, once the expected number has arrived, turns
// them into a converter setting, network, curve table or fader move for realtime_. hostCommand
// sets command_ and expected_, hostWord fills words_ and calls finish, and finish puts command_
// back to 0, so a new command must come before more words are read. Commands and words have no
// effect unless start has been called since the last stop.
EmulatedDsp::EmulatedDsp(double crossfadeSeconds) : realtime_(crossfadeSeconds) {}

void EmulatedDsp::start() {
    running_ = true;
    command_ = 0;
    words_.clear();
    realtime_.setRunning(true);
}

void EmulatedDsp::stop() {
    running_ = false;
    command_ = 0;
    words_.clear();
    realtime_.setRunning(false);
}

void EmulatedDsp::hostCommand(int number) {
    if (!running_) return;
    // A new command discards the words of an unfinished one. An unknown number leaves command_ at
    // 0, so the words after it count as stray.
    words_.clear();
    command_ = 0;
    switch (number) {
    case CmdConverter:
        expected_ = 3;
        break;
    case CmdModel:
        expected_ = 6;
        break; // until the counts are known
    case CmdCurveTable:
        expected_ = kCurveTableSize;
        break;
    case CmdFader1:
    case CmdFader2:
        expected_ = 1;
        break;
    default:
        return;
    }
    command_ = number;
    words_.reserve(expected_);
}

void EmulatedDsp::hostWord(std::uint32_t word) {
    if (!running_) return;
    if (command_ == 0) {
        ++stray_;
        return;
    }
    words_.push_back(word & 0xFFFFFF);
    if (command_ == CmdModel && words_.size() == 6) {
        // The stream length includes the six words already in words_, since it is compared with
        // their total count.
        expected_ = DspNetwork::streamLength(words_[4], words_[5]);
        if (expected_ == 0) {
            // Counts beyond what the program holds: not a model stream.
            command_ = 0;
            words_.clear();
            return;
        }
    }
    if (words_.size() == expected_) finish();
}

void EmulatedDsp::finish() {
    switch (command_) {
    case CmdConverter: {
        // Gain words: 4194303 is unity, leaving room for +6 dB.
        double left = static_cast<double>(words_[0]) / 4194303.0;
        double right = static_cast<double>(words_[1]) / 4194303.0;
        realtime_.setConverter(left, right, static_cast<std::uint8_t>(words_[2] >> 16));
        break;
    }
    case CmdModel:
        // The network takes the converter rate in force when its last word arrives, so a converter
        // command meant for it must come first. A null result leaves the network already published
        // in place.
        if (DspNetwork* net = DspNetwork::fromStream(words_, realtime_.converterRate())) {
            realtime_.publishNetwork(std::unique_ptr<DspNetwork>(net));
            ++models_;
        }
        break;
    case CmdCurveTable: {
        auto table = std::make_unique<DspCurveTable>();
        for (std::size_t i = 0; i < table->entries.size(); ++i)
            table->entries[i] = FromDspFraction(words_[i]);
        realtime_.publishCurveTable(std::move(table));
        ++tables_;
        break;
    }
    case CmdFader1:
    case CmdFader2:
        realtime_.setFader(command_ == CmdFader1 ? 0 : 1, FromDspFraction(words_[0]));
        ++faders_;
        break;
    default:
        break;
    }
    command_ = 0;
    words_.clear();
}

} // namespace kymata
