// SPDX-License-Identifier: GPL-3.0-or-later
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

DspAudioWorker::~DspAudioWorker() {
    stop();
}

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

void DspAudioWorker::closeInput() {
    if (source_) source_->stop();
    source_.reset();
    sourceIo_ = nullptr;
    sourceRate_ = 0;
    input_.Clear();
}

void DspAudioWorker::capture() {
    const int rate = static_cast<int>(std::lround(dsp_.converterRate()));
    // The microphone opens only while a downloaded model can hear it.
    if (!dsp_.analogueInput() || !dsp_.running() || !dsp_.hasModel()) {
        closeInput();
        return;
    }
    if (rate != sourceRate_) {
        // The converter rate changed (or the input is not open yet): the
        // system resamples the input to the rate the program runs at.
        closeInput();
        QAudioDevice device = QMediaDevices::defaultAudioInput();
        sourceRate_ = rate; // also when there is no input: do not retry every tick
        if (device.isNull()) return;
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) return;
        sourceFormat_ = format;
        source_ = std::make_unique<QAudioSource>(device, format);
        source_->setBufferSize(format.bytesForDuration(kBufferMicroseconds));
        sourceIo_ = source_->start();
        if (!sourceIo_ || source_->error() != QAudio::NoError) {
            source_.reset();
            sourceIo_ = nullptr;
            return;
        }
    }
    if (!sourceIo_) return;
    const int bytesPerFrame = sourceFormat_.bytesPerFrame();
    const qint64 available = std::min<qint64>(
        sourceIo_->bytesAvailable(), static_cast<qint64>(DspInputFifo::kCapacity) * bytesPerFrame);
    const int frames = static_cast<int>(available / bytesPerFrame);
    if (frames <= 0) return;
    captured_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(bytesPerFrame));
    const qint64 got = sourceIo_->read(captured_.data(), static_cast<qint64>(captured_.size()));
    const int gotFrames = static_cast<int>(std::max<qint64>(0, got) / bytesPerFrame);
    capturedFrames_.resize(static_cast<std::size_t>(2 * gotFrames));
    if (sourceFormat_.sampleFormat() == QAudioFormat::Float) {
        std::memcpy(capturedFrames_.data(), captured_.data(),
                    capturedFrames_.size() * sizeof(float));
    } else {
        const auto* in = reinterpret_cast<const qint16*>(captured_.data());
        for (std::size_t i = 0; i < capturedFrames_.size(); ++i)
            capturedFrames_[i] = in[i] / 32768.0f;
    }
    input_.Push(capturedFrames_.data(), gotFrames);
}

void DspAudioWorker::fill() {
    if (!sink_ || !io_) return;
    capture();
    const int bytesPerFrame = format_.bytesPerFrame();
    const int frames = static_cast<int>(sink_->bytesFree() / bytesPerFrame);
    if (frames <= 0) return;
    scratch_.resize(static_cast<std::size_t>(2 * frames));
    bytes_.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(bytesPerFrame));
    resampler_.Render(dsp_, scratch_.data(), frames, format_.sampleRate(),
                      source_ ? &input_ : nullptr);
    if (format_.sampleFormat() == QAudioFormat::Float) {
        std::memcpy(bytes_.data(), scratch_.data(), bytes_.size());
    } else {
        auto* out = reinterpret_cast<qint16*>(bytes_.data());
        for (std::size_t i = 0; i < scratch_.size(); ++i)
            out[i] =
                static_cast<qint16>(std::lround(std::clamp(scratch_[i], -1.0f, 1.0f) * 32767.0f));
    }
    io_->write(bytes_.data(), static_cast<qint64>(bytes_.size()));
}

void DspAudioWorker::stop() {
    playing_.store(false);
    if (timer_) timer_->stop();
    delete timer_;
    timer_ = nullptr;
    closeInput();
    if (sink_) sink_->stop();
    sink_.reset();
    io_ = nullptr;
}

} // namespace kymata
