// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated DSP program's host interface: it serves host commands 26 to 30,
// reads exactly the words that follow each, and hands what they carry to its
// real-time half. Runs on the thread that writes the board's ports.
#include "core/dsp/dsp_realtime.h"

#include <cstdint>
#include <vector>

namespace kymata {

class EmulatedDsp {
public:
    explicit EmulatedDsp(double crossfadeSeconds = 0.01);

    // The program starts (after a verified load) or stops (board reset).
    void start();
    void stop();
    bool running() const { return running_; }

    // A host command raised through the command register; unknown numbers
    // are ignored and so are the words after them.
    void hostCommand(int number);
    // A word written to the data registers.
    void hostWord(std::uint32_t word);

    // Counters for the curious and for tests.
    long modelsReceived() const { return models_; }
    long tablesReceived() const { return tables_; }
    long fadersReceived() const { return faders_; }
    // Words received outside a command's word count, and dropped.
    long strayWords() const { return stray_; }

    // The part the audio thread plays.
    DspRealtime& realtime() { return realtime_; }

private:
    void finish();

    DspRealtime realtime_;
    bool running_ = false;
    int command_ = 0; // 0: no command is reading words
    std::size_t expected_ = 0;
    std::vector<std::uint32_t> words_;
    long models_ = 0;
    long tables_ = 0;
    long faders_ = 0;
    long stray_ = 0;
};

} // namespace kymata
