// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated DSP board's sound: a thread of its own with a Qt Multimedia
// sink in pull mode that asks the emulated DSP program for every block. The
// interface thread only starts and stops it and never waits for audio.
#include <QObject>

#include <memory>

class QThread;

namespace kymata {

class DspRealtime;
class DspAudioWorker;

class DspAudioOutput {
public:
    // dsp must outlive this object. Nothing plays until start().
    explicit DspAudioOutput(DspRealtime& dsp);
    // Stops the sink and joins the thread.
    ~DspAudioOutput();
    DspAudioOutput(const DspAudioOutput&) = delete;
    DspAudioOutput& operator=(const DspAudioOutput&) = delete;

    // Opens the default output device on the audio thread if it is not open
    // yet; without a device the board runs silently.
    void start();
    // True once the sink plays (read from any thread).
    bool playing() const;

private:
    std::unique_ptr<QThread> thread_;
    DspAudioWorker* worker_ = nullptr; // lives in thread_
};

} // namespace kymata
