// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/live_player.h"

#include "core/instrument/instrument.h"
#include "core/instrument/instrument_model.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace kymata {

namespace {

constexpr const char* kPortName = "Kymata";
constexpr int kReclaimMs = 50;

} // namespace

LivePlayer::LivePlayer(QObject* parent) : QObject(parent) {
    engine_.addSource(alsa_.queue());
    engine_.addSource(jack_.queue());
    reclaimTimer_ = new QTimer(this);
    reclaimTimer_->setInterval(kReclaimMs);
    connect(reclaimTimer_, &QTimer::timeout, this, &LivePlayer::reclaim);
}

LivePlayer::~LivePlayer() {
    // Nothing plays once the output is closed: the engine's objects are ours.
    output_.close();
    alsa_.close();
    jack_.close();
    instruments_.clear();
    models_.clear();
}

void LivePlayer::start(bool output) {
    if (started_) return;
    started_ = true;
    alsa_.open(kPortName, &alsaError_);
    jack_.open(kPortName, &jackError_);
    sampleRate_ = kSampleRate;
    auto instrument = std::make_unique<Instrument>(sampleRate_, options_);
    playing_ = instrument.get();
    // A model prepared before the start goes straight to its first instrument.
    instrument->setModel(current_);
    if (current_) models_[current_].holders.insert(playing_);
    instruments_.push_back(std::move(instrument));
    engine_.setInstrument(playing_);
    if (output) output_.open(engine_, kSampleRate, kBlockFrames, &outputError_);
    reclaimTimer_->start();
}

void LivePlayer::setModel(const Model& model, const SettingsBlock& settings,
                          const QString& modelPath) {
    const int generation = ++generation_;
    ++pending_;
    auto copy = std::make_shared<const Model>(model);
    auto block = std::make_shared<const SettingsBlock>(settings);
    const std::string path = QFile::encodeName(modelPath).toStdString();
    const double rate = sampleRate_;
    const InstrumentOptions options = options_;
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

void LivePlayer::clearModel() {
    ++generation_;
    lastModel_.reset();
    lastSettings_.reset();
    modelError_.clear();
    hand(nullptr);
    emit modelChanged();
}

void LivePlayer::install(std::unique_ptr<InstrumentModel> model, int generation,
                         const QString& error) {
    --pending_;
    // A newer edit is on its way: this one would only be replaced.
    if (generation != generation_) return;
    if (!model) {
        modelError_ = error.isEmpty() ? QStringLiteral("The model cannot be played.") : error;
        hand(nullptr);
        emit modelChanged();
        return;
    }
    modelError_.clear();
    const InstrumentModel* m = model.get();
    models_[m].model = std::move(model);
    hand(m);
    emit modelChanged();
}

void LivePlayer::hand(const InstrumentModel* model) {
    const InstrumentModel* old = current_;
    current_ = model;
    if (playing_) {
        if (model) models_[model].holders.insert(playing_);
        engine_.setModel(model);
    }
    freeIfUnused(old);
}

void LivePlayer::freeIfUnused(const InstrumentModel* model) {
    if (!model || model == current_) return;
    auto it = models_.find(model);
    if (it != models_.end() && it->second.holders.empty()) models_.erase(it);
}

void LivePlayer::release(const InstrumentModel* model, Instrument* holder) {
    auto it = models_.find(model);
    if (it == models_.end()) return;
    it->second.holders.erase(holder);
    freeIfUnused(model);
}

void LivePlayer::reclaim() {
    LiveEngine::Retired item;
    while (engine_.takeRetired(item)) {
        if (item.model) {
            release(item.model, item.instrument);
            continue;
        }
        // A replaced instrument: whatever it still held it holds no more.
        std::vector<const InstrumentModel*> held;
        for (auto& [m, entry] : models_)
            if (entry.holders.erase(item.instrument)) held.push_back(m);
        for (const InstrumentModel* m : held)
            freeIfUnused(m);
        instruments_.erase(std::remove_if(instruments_.begin(), instruments_.end(),
                                          [&](const std::unique_ptr<Instrument>& i) {
                                              return i.get() == item.instrument;
                                          }),
                           instruments_.end());
    }
}

void LivePlayer::replaceInstrument() {
    if (!started_) return;
    auto instrument = std::make_unique<Instrument>(sampleRate_, options_);
    // Still ours alone: it can take its model directly.
    instrument->setModel(current_);
    playing_ = instrument.get();
    if (current_) models_[current_].holders.insert(playing_);
    instruments_.push_back(std::move(instrument));
    engine_.setInstrument(playing_);
}

void LivePlayer::setVoices(int voices) {
    voices = std::clamp(voices, 1, InstrumentOptions::kMaxVoices);
    if (voices == options_.voices) return;
    options_.voices = voices;
    replaceInstrument();
}

void LivePlayer::setTuning(double a4) {
    if (a4 == options_.tuningA4) return;
    options_.tuningA4 = a4;
    engine_.setTuning(a4);
    // The highest playable note is a note at this tuning: prepare afresh.
    if (lastModel_) setModel(*lastModel_, *lastSettings_, lastPath_);
}

void LivePlayer::setRelease(double seconds) {
    options_.releaseSeconds = seconds;
    engine_.setRelease(seconds);
}

void LivePlayer::setGainDb(double dB) {
    options_.gainDb = dB;
    engine_.setGainDb(dB);
}

void LivePlayer::noteOn(int note, int velocity) {
    if (note < 0 || note > 127) return;
    keyboard_.set(static_cast<std::size_t>(note));
    engine_.noteOn(note, velocity);
}

void LivePlayer::noteOff(int note) {
    if (note < 0 || note > 127) return;
    keyboard_.reset(static_cast<std::size_t>(note));
    engine_.noteOff(note);
}

std::bitset<128> LivePlayer::heldNotes() const {
    std::bitset<128> held = keyboard_;
    for (int n = 0; n < 128; ++n)
        if (alsa_.queue().held(n) || jack_.queue().held(n)) held.set(static_cast<std::size_t>(n));
    return held;
}

std::uint32_t LivePlayer::midiReceived() const {
    return alsa_.queue().received() + jack_.queue().received();
}

QString LivePlayer::alsaStatus() const {
    if (alsa_.isOpen())
        return QStringLiteral("ALSA sequencer port %1")
            .arg(QString::fromStdString(alsa_.portName()));
    if (!started_) return QStringLiteral("MIDI port not open");
    return QStringLiteral("MIDI port off: %1. The keyboard below still plays.")
        .arg(QString::fromStdString(alsaError_));
}

QString LivePlayer::jackStatus() const {
    if (jack_.isOpen())
        return QStringLiteral("JACK MIDI port %1").arg(QString::fromStdString(jack_.portName()));
    return QStringLiteral("JACK MIDI: %1")
        .arg(QString::fromStdString(jackError_.empty() ? std::string("not open") : jackError_));
}

QString LivePlayer::outputStatus() const {
    if (!output_.isOpen()) {
        if (outputError_.empty()) return QStringLiteral("No sound output");
        return QStringLiteral("No sound output: %1").arg(QString::fromStdString(outputError_));
    }
    const int rate = output_.sampleRate();
    const int block = output_.blockFrames();
    QString text = QStringLiteral("%1 Hz, blocks of %2 frames (%3 ms)")
                       .arg(rate)
                       .arg(block)
                       .arg(1000.0 * block / std::max(1, rate), 0, 'f', 1);
    const double latency = output_.measuredLatency();
    if (latency > 0.0) text += QStringLiteral(", latency %1 ms").arg(1000.0 * latency, 0, 'f', 1);
    return text;
}

} // namespace kymata
