// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The object that lives on the DSP audio thread: it owns the sink and keeps
// it filled (push mode) from a timer of its own thread, rendering fresh
// samples of the emulated DSP program for exactly the room the sink has.
#include "core/dsp/dsp_input_fifo.h"
#include "live/dsp_audio_resampler.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

class QIODevice;
class QTimer;

namespace kymata {

class DspAudioWorker final : public QObject {
    Q_OBJECT
public:
    explicit DspAudioWorker(DspRealtime& dsp) : dsp_(dsp) {}
    ~DspAudioWorker() override;
    bool playing() const { return playing_.load(); }

public slots:
    void start();
    void stop();

private:
    void fill();
    // Keeps the converter input open at the converter rate while the
    // analogue input is chosen, and moves what it captured into input_.
    void capture();
    void closeInput();

    DspRealtime& dsp_;
    DspAudioResampler resampler_;
    QAudioFormat format_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr; // owned by sink_
    QTimer* timer_ = nullptr;
    std::vector<float> scratch_;
    std::vector<char> bytes_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* sourceIo_ = nullptr; // owned by source_
    QAudioFormat sourceFormat_;
    int sourceRate_ = 0;
    std::vector<char> captured_;
    std::vector<float> capturedFrames_;
    DspInputFifo input_;
    std::atomic<bool> playing_{false};
};

} // namespace kymata
