#pragma once
// The object that lives on the DSP audio thread: it owns the sink and the
// device the sink pulls from.
#include "dsp/dsp_resampler.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

namespace kymata {

// The pull device: every read renders fresh samples in the sink's format.
class DspAudioStream final : public QIODevice {
    Q_OBJECT
public:
    DspAudioStream(DspRealtime& dsp, const QAudioFormat& format, QObject* parent = nullptr);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    DspRealtime& dsp_;
    QAudioFormat format_;
    DspResampler resampler_;
    std::vector<float> scratch_;
};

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
    DspRealtime& dsp_;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<DspAudioStream> stream_;
    std::atomic<bool> playing_{false};
};

} // namespace kymata
