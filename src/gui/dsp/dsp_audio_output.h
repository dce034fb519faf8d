// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated DSP board's sound: through the same low-latency output as live
// play (the sound server asks for each block and the emulated DSP program
// renders it on the output's audio thread), with the converter input captured
// by Qt Multimedia on a thread of its own while a model can hear it. The
// interface thread only starts and stops it and never waits for audio.
#include "live/dsp_live_renderer.h"
#include "live/live_audio_output.h"

#include <memory>
#include <string>

class QThread;

namespace kymata {

class DspRealtime;
class DspAudioWorker;

class DspAudioOutput {
public:
    // The board plays at 48 kHz in blocks of 256 frames where the server allows.
    static constexpr int kSampleRate = 48000;
    static constexpr int kBlockFrames = 256;

    // dsp must outlive this object. Nothing plays until start().
    explicit DspAudioOutput(DspRealtime& dsp);
    // Stops the output and the capture, and joins the capture thread.
    ~DspAudioOutput();
    DspAudioOutput(const DspAudioOutput&) = delete;
    DspAudioOutput& operator=(const DspAudioOutput&) = delete;

    // Opens the sound output if it is not open yet; without a sound server
    // the board runs silently.
    void start();
    // True once the output asks for sound (read from any thread).
    bool playing() const { return output_.isOpen() && output_.callbacks() > 0; }
    const LiveAudioOutput& output() const { return output_; }

private:
    DspLiveRenderer renderer_;
    LiveAudioOutput output_;
    std::string error_;
    std::unique_ptr<QThread> thread_;
    DspAudioWorker* worker_ = nullptr; // lives in thread_
};

} // namespace kymata
