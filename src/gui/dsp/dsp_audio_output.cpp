// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dsp/dsp_audio_output.h"

#include "gui/dsp/dsp_audio_worker.h"

#include <QMetaObject>
#include <QThread>

namespace kymata {

// Gives the board its sound by opening an output fed from renderer_ and by running a capture
// worker on a separate thread that start() reaches through a queued call.
DspAudioOutput::DspAudioOutput(DspRealtime& dsp)
    : renderer_(dsp), thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("DSP input"));
    worker_ = new DspAudioWorker(dsp, renderer_);
    worker_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

DspAudioOutput::~DspAudioOutput() {
    // Waits until the worker has stopped on its own thread; quit() must follow, since this call
    // needs that thread's event loop.
    QMetaObject::invokeMethod(worker_, &DspAudioWorker::stop, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    // The renderer is not called once the output is closed.
    output_.close();
}

void DspAudioOutput::start() {
    if (!output_.isOpen()) {
        renderer_.setOutputRate(kSampleRate);
        output_.open(renderer_, kSampleRate, kBlockFrames, &error_);
        // The renderer follows the rate the output reports once open.
        if (output_.isOpen()) renderer_.setOutputRate(output_.sampleRate());
    }
    QMetaObject::invokeMethod(worker_, &DspAudioWorker::start, Qt::QueuedConnection);
}

} // namespace kymata
