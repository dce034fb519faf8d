// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/emulated_dsp.h"

#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_host.h"
#include "core/dsp/port_io.h"

#include <memory>

namespace kymata {

EmulatedDsp::EmulatedDsp(double crossfadeSeconds) : realtime_(crossfadeSeconds) {}

void EmulatedDsp::Start() {
    running_ = true;
    command_ = 0;
    words_.clear();
    realtime_.SetRunning(true);
}

void EmulatedDsp::Stop() {
    running_ = false;
    command_ = 0;
    words_.clear();
    realtime_.SetRunning(false);
}

void EmulatedDsp::HostCommand(int number) {
    if (!running_) return;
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

void EmulatedDsp::HostWord(std::uint32_t word) {
    if (!running_) return;
    if (command_ == 0) {
        ++stray_;
        return;
    }
    words_.push_back(word & 0xFFFFFF);
    if (command_ == CmdModel && words_.size() == 6) {
        expected_ = DspNetwork::StreamLength(words_[4], words_[5]);
        if (expected_ == 0) {
            // Counts beyond what the program holds: not a model stream.
            command_ = 0;
            words_.clear();
            return;
        }
    }
    if (words_.size() == expected_) Finish();
}

void EmulatedDsp::Finish() {
    switch (command_) {
    case CmdConverter: {
        // Gain words: 4194303 is unity, leaving room for +6 dB.
        double left = static_cast<double>(words_[0]) / 4194303.0;
        double right = static_cast<double>(words_[1]) / 4194303.0;
        realtime_.SetConverter(left, right, static_cast<std::uint8_t>(words_[2] >> 16));
        break;
    }
    case CmdModel:
        if (DspNetwork* net = DspNetwork::FromStream(words_, realtime_.converterRate())) {
            realtime_.PublishNetwork(std::unique_ptr<DspNetwork>(net));
            ++models_;
        }
        break;
    case CmdCurveTable: {
        auto table = std::make_unique<DspCurveTable>();
        for (std::size_t i = 0; i < table->entries.size(); ++i)
            table->entries[i] = FromDspFraction(words_[i]);
        realtime_.PublishCurveTable(std::move(table));
        ++tables_;
        break;
    }
    case CmdFader1:
    case CmdFader2:
        realtime_.SetFader(command_ == CmdFader1 ? 0 : 1, FromDspFraction(words_[0]));
        ++faders_;
        break;
    default:
        break;
    }
    command_ = 0;
    words_.clear();
}

} // namespace kymata
