#include "gui/dsp/dsp_audio_worker.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kymata {

namespace {
// The sink holds about this much; short enough for faders and clicks to be
// heard at once, long enough for a busy machine.
constexpr int kBufferMicroseconds = 40000;
constexpr int kFillIntervalMs = 5;
} // namespace

DspAudioWorker::~DspAudioWorker() { stop(); }

void DspAudioWorker::start() {
    if (sink_) return;
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;
    QAudioFormat format;
    int rate = device.preferredFormat().sampleRate();
    format.setSampleRate(rate > 0 ? rate : 48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return;
    format_ = format;
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setBufferSize(format.bytesForDuration(kBufferMicroseconds));
    io_ = sink_->start();
    if (!io_ || sink_->error() != QAudio::NoError) {
        sink_.reset();
        io_ = nullptr;
        return;
    }
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kFillIntervalMs);
    connect(timer_, &QTimer::timeout, this, &DspAudioWorker::fill);
    timer_->start();
    fill();
    playing_.store(true);
}

void DspAudioWorker::fill() {
    if (!sink_ || !io_) return;
    const int bytesPerFrame = format_.bytesPerFrame();
    const int frames = static_cast<int>(sink_->bytesFree() / bytesPerFrame);
    if (frames <= 0) return;
    scratch_.resize(static_cast<std::size_t>(2 * frames));
    bytes_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(bytesPerFrame));
    resampler_.Render(dsp_, scratch_.data(), frames, format_.sampleRate());
    if (format_.sampleFormat() == QAudioFormat::Float) {
        std::memcpy(bytes_.data(), scratch_.data(), bytes_.size());
    } else {
        auto* out = reinterpret_cast<qint16*>(bytes_.data());
        for (std::size_t i = 0; i < scratch_.size(); ++i)
            out[i] = static_cast<qint16>(std::lround(std::clamp(scratch_[i], -1.0f, 1.0f) * 32767.0f));
    }
    io_->write(bytes_.data(), static_cast<qint64>(bytes_.size()));
}

void DspAudioWorker::stop() {
    playing_.store(false);
    if (timer_) timer_->stop();
    delete timer_;
    timer_ = nullptr;
    if (sink_) sink_->stop();
    sink_.reset();
    io_ = nullptr;
}

} // namespace kymata
