// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The emulated board's converter input: lives on a thread of its own, opens
// the default input device at the converter rate while a downloaded model can
// hear it, and hands what it captures to the board's renderer, which plays on
// the sound output's audio thread.
#include <QAudioFormat>
#include <QAudioSource>
#include <QObject>

#include <memory>
#include <vector>

class QIODevice;
class QTimer;

namespace kymata {

class DspLiveRenderer;
class DspRealtime;

class DspAudioWorker final : public QObject {
    Q_OBJECT
public:
    DspAudioWorker(DspRealtime& dsp, DspLiveRenderer& renderer) : dsp_(dsp), renderer_(renderer) {}
    ~DspAudioWorker() override;

public slots:
    void start();
    void stop();

private:
    // Keeps the input open at the converter rate while the analogue input is
    // chosen, and hands over what it captured.
    void capture();
    void closeInput();

    DspRealtime& dsp_;
    DspLiveRenderer& renderer_;
    QTimer* timer_ = nullptr;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* sourceIo_ = nullptr; // owned by source_
    QAudioFormat sourceFormat_;
    int sourceRate_ = 0;
    std::vector<char> captured_;
    std::vector<float> capturedFrames_;
};

} // namespace kymata
