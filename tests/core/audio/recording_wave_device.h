// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A WaveDevice that records every call, answers as configured and keeps the bytes
// written, so tests can check the player's exact sequence.
#include "core/audio/wave_device.h"

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kymata::testing {

class RecordingWaveDevice : public WaveDevice {
public:
    unsigned count = 1;
    std::uint32_t flags = 0x0FFF;
    bool openSucceeds = true;
    int pollsUntilDone = 2; // done() answers false this many times per buffer first
    int lostAtWrite = 0;    // the output goes away at this write (1 = the first); 0 never
    std::function<void()> onWrite;

    std::vector<std::string> calls;
    std::vector<std::uint8_t> written; // all bytes, in write order
    PcmFormat openedWith;
    bool isOpen = false;

    unsigned deviceCount() override {
        calls.push_back("count");
        return count;
    }
    std::uint32_t formatFlags(unsigned id) override {
        calls.push_back("caps " + std::to_string(id));
        return flags;
    }
    bool open(const PcmFormat& f) override {
        std::ostringstream s;
        s << "open " << f.formatTag << " " << f.channels << " " << f.samplesPerSec << " "
          << f.avgBytesPerSec << " " << f.blockAlign << " " << f.bitsPerSample;
        calls.push_back(s.str());
        openedWith = f;
        isOpen = openSucceeds;
        return openSucceeds;
    }
    void setVolume(std::uint16_t left, std::uint16_t right) override {
        std::ostringstream s;
        s << "volume " << std::hex << left << " " << right;
        calls.push_back(s.str());
    }
    void prepare(WaveBuffer& b) override { calls.push_back("prepare " + Describe(b)); }
    void write(WaveBuffer& b) override {
        calls.push_back("write " + Describe(b));
        written.insert(written.end(), b.data, b.data + b.bufferLength);
        pending_[&b] = pollsUntilDone;
        if (++writes_ == lostAtWrite) lost_ = true;
        if (onWrite) onWrite();
    }
    bool done(const WaveBuffer& b) override {
        if (lost_) return true;
        int& left = pending_[&b];
        if (left > 0) {
            --left;
            ++notDoneAnswers;
            return false;
        }
        return true;
    }
    void unprepare(WaveBuffer& b) override { calls.push_back("unprepare " + Name(b)); }
    void reset() override { calls.push_back("reset"); }
    void close() override {
        calls.push_back("close");
        isOpen = false;
    }

    bool lost() override { return lost_; }

    int notDoneAnswers = 0;

private:
    // Buffers are named by the order in which the device first sees them.
    std::string Name(const WaveBuffer& b) {
        auto it = names_.find(&b);
        if (it == names_.end())
            it = names_.emplace(&b, "b" + std::to_string(names_.size() + 1)).first;
        return it->second;
    }
    std::string Describe(const WaveBuffer& b) {
        return Name(b) + " " + std::to_string(b.bufferLength);
    }
    std::map<const WaveBuffer*, std::string> names_;
    std::map<const WaveBuffer*, int> pending_;
    int writes_ = 0;
    bool lost_ = false;
};

} // namespace kymata::testing
