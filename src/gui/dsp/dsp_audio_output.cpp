// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dsp/dsp_audio_output.h"

#include "gui/dsp/dsp_audio_worker.h"

#include <QMetaObject>
#include <QThread>

namespace kymata {

DspAudioOutput::DspAudioOutput(DspRealtime& dsp) : thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("DSP audio"));
    worker_ = new DspAudioWorker(dsp);
    worker_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start(QThread::TimeCriticalPriority);
}

DspAudioOutput::~DspAudioOutput() {
    QMetaObject::invokeMethod(worker_, &DspAudioWorker::stop, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void DspAudioOutput::start() {
    QMetaObject::invokeMethod(worker_, &DspAudioWorker::start, Qt::QueuedConnection);
}

bool DspAudioOutput::playing() const {
    return worker_->playing();
}

} // namespace kymata
