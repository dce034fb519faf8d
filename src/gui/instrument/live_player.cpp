// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/live_player.h"

#include "core/instrument/instrument_model.h"
#include "gui/app/file_names.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace kymata {

namespace {

constexpr int kReclaimMs = 50;
// How often a JACK server that came or went is looked for.
constexpr int kWatchMs = 1500;

} // namespace

LivePlayer::LivePlayer(QObject* parent) : QObject(parent) {
    reclaimTimer_ = new QTimer(this);
    reclaimTimer_->setInterval(kReclaimMs);
    connect(reclaimTimer_, &QTimer::timeout, this, &LivePlayer::reclaim);
    watchTimer_ = new QTimer(this);
    watchTimer_->setInterval(kWatchMs);
    connect(watchTimer_, &QTimer::timeout, this, [this] {
        if (session_.watch()) emit portsChanged();
    });
    // A JACK server at another rate: the model is prepared again at it.
    session_.setRateChanged([this] { prepareAgain(); });
}

LivePlayer::~LivePlayer() = default;

void LivePlayer::start(bool output) {
    if (session_.started()) return;
    session_.start(output ? LiveSession::Output::kAutomatic : LiveSession::Output::kNone);
    reclaimTimer_->start();
    if (output) watchTimer_->start();
}

void LivePlayer::setModel(const Model& model, const SettingsBlock& settings,
                          const QString& modelPath) {
    const int generation = ++generation_;
    ++pending_;
    auto copy = std::make_shared<const Model>(model);
    auto block = std::make_shared<const SettingsBlock>(settings);
    const std::string path = LocalPath(modelPath);
    const double rate = session_.sampleRate();
    const InstrumentOptions options = session_.options();
    lastModel_ = copy;
    lastSettings_ = block;
    lastPath_ = modelPath;
    QPointer<LivePlayer> self(this);
    QThreadPool::globalInstance()->start([self, copy, block, path, rate, options, generation] {
        std::string error;
        auto prepared =
            std::shared_ptr<std::unique_ptr<InstrumentModel>>(new std::unique_ptr<InstrumentModel>(
                InstrumentModel::prepare(*copy, *block, path, rate, options, error)));
        const QString why = QString::fromStdString(error);
        // The program's object outlives every window; the player is looked for
        // on its own thread, where it can only go between events.
        QMetaObject::invokeMethod(
            qApp,
            [self, prepared, generation, why] {
                if (self) self->install(std::move(*prepared), generation, why);
            },
            Qt::QueuedConnection);
    });
}

void LivePlayer::prepareAgain() {
    if (lastModel_) setModel(*lastModel_, *lastSettings_, lastPath_);
}

void LivePlayer::clearModel() {
    ++generation_;
    lastModel_.reset();
    lastSettings_.reset();
    modelError_.clear();
    session_.install(nullptr);
    emit modelChanged();
}

void LivePlayer::install(std::unique_ptr<InstrumentModel> model, int generation,
                         const QString& error) {
    --pending_;
    // A newer edit is on its way: this one would only be replaced.
    if (generation != generation_) return;
    if (!model) {
        modelError_ = error.isEmpty() ? QStringLiteral("The model cannot be played.") : error;
        session_.install(nullptr);
        emit modelChanged();
        return;
    }
    // Prepared at a rate the output left meanwhile: once more at the new one.
    if (model->sampleRate() != session_.sampleRate()) {
        prepareAgain();
        return;
    }
    modelError_.clear();
    session_.install(std::move(model));
    emit modelChanged();
}

void LivePlayer::setVoices(int voices) {
    session_.setVoices(voices);
}

void LivePlayer::setTuning(double a4) {
    if (a4 == session_.options().tuningA4) return;
    session_.setTuning(a4);
    // The highest playable note is a note at this tuning: prepare afresh.
    prepareAgain();
}

void LivePlayer::setRelease(double seconds) {
    session_.setRelease(seconds);
}

void LivePlayer::setGainDb(double dB) {
    session_.setGainDb(dB);
}

QString LivePlayer::alsaStatus() const {
    const QString status = QString::fromStdString(session_.alsaStatus());
    if (alsaOpen() || !session_.started()) return status;
    return status + QStringLiteral(". The keyboard below still plays.");
}

void LivePlayer::noteOn(int note, int velocity) {
    session_.noteOn(note, velocity);
}

void LivePlayer::noteOff(int note) {
    session_.noteOff(note);
}

} // namespace kymata
