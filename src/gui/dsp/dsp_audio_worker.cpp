// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dsp/dsp_audio_worker.h"

#include "core/dsp/dsp_input_fifo.h"
#include "core/dsp/dsp_realtime.h"
#include "live/dsp_live_renderer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kymata {

namespace {
// The source holds about this much; short enough for the input to be heard
// at once, long enough for a busy machine.
constexpr int kBufferMicroseconds = 40000;
constexpr int kCaptureIntervalMs = 5;
} // namespace

DspAudioWorker::~DspAudioWorker() {
    stop();
}

void DspAudioWorker::start() {
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kCaptureIntervalMs);
    connect(timer_, &QTimer::timeout, this, &DspAudioWorker::capture);
    timer_->start();
}

void DspAudioWorker::closeInput() {
    renderer_.setInputOpen(false);
    if (source_) source_->stop();
    source_.reset();
    sourceIo_ = nullptr;
    sourceRate_ = 0;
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
        renderer_.setInputOpen(true);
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
    renderer_.pushInput(capturedFrames_.data(), gotFrames);
}

void DspAudioWorker::stop() {
    if (timer_) timer_->stop();
    delete timer_;
    timer_ = nullptr;
    closeInput();
}

} // namespace kymata
