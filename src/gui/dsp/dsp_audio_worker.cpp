#include "gui/dsp/dsp_audio_worker.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace kymata {

DspAudioStream::DspAudioStream(DspRealtime& dsp, const QAudioFormat& format, QObject* parent)
    : QIODevice(parent), dsp_(dsp), format_(format) {
    open(QIODevice::ReadOnly);
}

qint64 DspAudioStream::bytesAvailable() const {
    // An endless source: there is always another block.
    return format_.bytesForDuration(100000) + QIODevice::bytesAvailable();
}

qint64 DspAudioStream::readData(char* data, qint64 maxSize) {
    const int bytesPerFrame = format_.bytesPerFrame();
    if (bytesPerFrame <= 0) return 0;
    const int frames = static_cast<int>(maxSize / bytesPerFrame);
    if (frames <= 0) return 0;
    scratch_.resize(static_cast<std::size_t>(2 * frames));
    resampler_.Render(dsp_, scratch_.data(), frames, format_.sampleRate());
    const int channels = format_.channelCount();
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            float v = scratch_[static_cast<std::size_t>(2 * i + std::min(c, 1))];
            if (format_.sampleFormat() == QAudioFormat::Float) {
                reinterpret_cast<float*>(data)[i * channels + c] = v;
            } else {
                reinterpret_cast<qint16*>(data)[i * channels + c] =
                    static_cast<qint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
            }
        }
    }
    return static_cast<qint64>(frames) * bytesPerFrame;
}

DspAudioWorker::~DspAudioWorker() {
    stop();
}

void DspAudioWorker::start() {
    if (sink_) return;
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;
    QAudioFormat format;
    format.setSampleRate(
        device.preferredFormat().sampleRate() > 0 ? device.preferredFormat().sampleRate() : 48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return;
    stream_ = std::make_unique<DspAudioStream>(dsp_, format);
    sink_ = std::make_unique<QAudioSink>(device, format);
    // About 40 ms: short enough for faders and clicks to be heard at once.
    sink_->setBufferSize(format.bytesForDuration(40000));
    sink_->start(stream_.get());
    playing_.store(sink_->error() == QAudio::NoError);
}

void DspAudioWorker::stop() {
    playing_.store(false);
    if (sink_) sink_->stop();
    sink_.reset();
    stream_.reset();
}

} // namespace kymata
