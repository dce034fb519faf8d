// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/live_session.h"

#include "core/instrument/instrument.h"
#include "core/instrument/instrument_model.h"

#include <algorithm>
#include <cstdio>

namespace kymata {

// Runs live play from the interface thread: it owns the instruments and models, picks the sound
// output and the MIDI inputs, and sends the engine notes, settings and raw pointers. start opens
// the ports, then the output, which builds the first instrument, then connects the inputs; watch
// later follows servers and devices that come and go. The audio thread may still use an object
// that was replaced, so models_ records which instruments hold each model. Nothing handed over is
// freed until reclaim gets it back from the engine or the outputs are closed.
LiveSession::LiveSession() {
    for (const ParameterInfo& info : InstrumentParameters())
        parameters_[static_cast<std::size_t>(info.id)] = info.defaultValue;
    engine_.addSource(alsa_.queue());
    engine_.addSource(jack_.queue());
}

LiveSession::~LiveSession() {
    // Nothing plays once the outputs are closed: the engine's objects are ours.
    server_.close();
    jack_.close();
    alsa_.close();
    // Instruments keep plain pointers to their models, so they go first.
    instruments_.clear();
    models_.clear();
}

void LiveSession::start(Output output) {
    if (started_) return;
    started_ = true;
    outputChoice_ = output;
    // The ports open before the output because the automatic choice takes JACK only if its client
    // is already alive.
    alsa_.open(kPortName, &alsaError_);
    jack_.open(kPortName, &jackError_);
    jackWasOpen_ = jack_.isOpen();
    openOutput();
    connectInputs();
}

std::vector<MidiSource> LiveSession::midiInputs() const {
    std::vector<MidiSource> all;
    // The prefix tells connectInputs which system an id belongs to, and keeps equal ids of the two
    // systems apart.
    for (const MidiSource& s : alsa_.sources())
        all.push_back({"alsa:" + s.id, "ALSA " + s.name});
    for (const MidiSource& s : jack_.sources())
        all.push_back({"jack:" + s.id, "JACK " + s.name});
    return all;
}

void LiveSession::setMidiInput(const std::string& input) {
    input_ = input;
    connectInputs();
}

void LiveSession::connectInputs() {
    inputError_.clear();
    const bool alsa = input_.rfind("alsa:", 0) == 0;
    const bool jack = input_.rfind("jack:", 0) == 0;
    // Both prefixes are five characters long, so "alsa:20:0" gives "20:0". A choice that is not
    // empty must carry one: substr throws on fewer than five characters.
    const std::string id = input_.empty() ? std::string() : input_.substr(5);
    std::string error;
    // The system that was not chosen gets kNoSource, so that an earlier connection there does not
    // play on beside the new one.
    if (alsa_.isOpen() && !alsa_.connectOnly(input_.empty() ? ""
                                             : alsa         ? id
                                                            : MidiInputPort::kNoSource,
                                             &error))
        inputError_ = error;
    if (jack_.alive() && !jack_.connectOnly(input_.empty() ? ""
                                            : jack         ? id
                                                           : MidiInputPort::kNoSource,
                                            &error))
        inputError_ = error;
    // A closed system was skipped above without an error, so a choice that names it is reported
    // here.
    if ((alsa && !alsa_.isOpen()) || (jack && !jack_.alive()))
        inputError_ = "the MIDI input's system is not there";
}

void LiveSession::openOutput() {
    outputError_.clear();
    const bool toJack =
        outputChoice_ == Output::kJack || (outputChoice_ == Output::kAutomatic && jack_.alive());
    double rate = kSampleRate;
    if (toJack && jack_.alive()) rate = jack_.sampleRate();
    // This comes before the kNone return, so an instrument exists and takes models and settings
    // even with no output.
    if (!playing_ || rate != sampleRate_) {
        replayHeld_ = playing_ != nullptr;
        // replaceInstrument reads sampleRate_, so the new rate must be stored first.
        sampleRate_ = rate;
        replaceInstrument();
        // A model prepared at another rate cannot play on: the owner
        // prepares it afresh.
        if (current_ && current_->sampleRate() != sampleRate_) {
            // Going from 48000 to 44100 Hz, say, the new instrument started without the old model.
            // Clearing current_ before the callback lets the owner install a fresh one from inside
            // it, as sampleRate_ is already the new rate.
            hand(nullptr);
            if (onRateChanged_) onRateChanged_();
        }
    }
    if (outputChoice_ == Output::kNone) return;
    if (toJack) {
        if (!jack_.openAudio(engine_, &outputError_) && outputError_.empty())
            outputError_ = "no JACK server runs";
        return;
    }
    server_.open(engine_, kSampleRate, blockFrames_, &outputError_);
}

void LiveSession::closeOutput() {
    jack_.closeAudio();
    server_.close();
}

bool LiveSession::watch() {
    if (!started_) return false;
    bool changed = false;
    if (jack_.isOpen() && !jack_.alive()) {
        // The server went away: the client is only a shell now.
        jack_.close();
        jackError_ = "the JACK server has gone";
        changed = true;
    } else if (!jack_.isOpen()) {
        // A failed retry keeps its message to itself, so jackError_ goes on telling why JACK was
        // lost or never opened.
        std::string error;
        if (jack_.open(kPortName, &error)) {
            jackError_.clear();
            changed = true;
        }
    }
    // Only the automatic and JACK choices depend on the JACK server. Reopening chooses again, so
    // automatic play moves to the sound server when JACK goes and back when it returns.
    if (changed && outputChoice_ != Output::kNone && outputChoice_ != Output::kSoundServer) {
        closeOutput();
        openOutput();
    }
    // A device plugged in (or a source gone): connected as chosen.
    std::vector<MidiSource> inputs = midiInputs();
    if (changed || inputs != lastInputs_) {
        lastInputs_ = std::move(inputs);
        connectInputs();
        changed = true;
    }
    return changed;
}

// Before start this only records the choice, and start's own argument then replaces it.
void LiveSession::setOutput(Output output) {
    if (output == outputChoice_) return;
    outputChoice_ = output;
    if (!started_) return;
    closeOutput();
    openOutput();
}

void LiveSession::setBlockFrames(int frames) {
    // The range is 32 to 2048: 20 becomes 32 and 5000 becomes 2048. Only the sound server's stream
    // uses this size.
    frames = std::clamp(frames, 32, LiveAudioOutput::kMaxBlockFrames / 2);
    if (frames == blockFrames_) return;
    blockFrames_ = frames;
    if (!started_ || !server_.isOpen()) return;
    server_.close();
    server_.open(engine_, kSampleRate, blockFrames_, &outputError_);
}

void LiveSession::setRateChanged(std::function<void()> onRateChanged) {
    onRateChanged_ = std::move(onRateChanged);
}

void LiveSession::install(std::unique_ptr<InstrumentModel> model) {
    // A model prepared at another rate counts as none, so the engine is then handed null.
    if (model && model->sampleRate() != sampleRate_) model.reset();
    const InstrumentModel* m = model.get();
    if (m) models_[m].model = std::move(model);
    hand(m);
}

void LiveSession::hand(const InstrumentModel* model) {
    const InstrumentModel* old = current_;
    current_ = model;
    if (playing_) {
        // The instrument is entered as a holder before the engine gets the model. The old model
        // keeps its own entry, so freeIfUnused spares it until the engine gives it back; with no
        // instrument yet it is freed at once.
        if (model) models_[model].holders.insert(playing_);
        engine_.setModel(model);
    }
    freeIfUnused(old);
}

void LiveSession::freeIfUnused(const InstrumentModel* model) {
    if (!model || model == current_) return;
    auto it = models_.find(model);
    if (it != models_.end() && it->second.holders.empty()) models_.erase(it);
}

void LiveSession::release(const InstrumentModel* model, Instrument* holder) {
    auto it = models_.find(model);
    if (it == models_.end()) return;
    // Two instruments can hold one model, as after a change of voices. With holders A and B, A's
    // return leaves B, and the model stays.
    it->second.holders.erase(holder);
    freeIfUnused(model);
}

// Call this regularly: the engine takes no new instrument or model while the handoff is short of
// room for returns.
void LiveSession::reclaim() {
    LiveEngine::Retired item;
    while (engine_.takeRetired(item)) {
        if (item.model) {
            release(item.model, item.instrument);
            continue;
        }
        // A replaced instrument: whatever it still held it holds no more.
        std::vector<const InstrumentModel*> held;
        // The models are collected first because freeIfUnused erases from models_, which would
        // invalidate this loop's iterator.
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

void LiveSession::replaceInstrument() {
    auto instrument = std::make_unique<Instrument>(sampleRate_, options_);
    // Still ours alone: it takes what was set so far, and its model, directly.
    for (const ParameterInfo& info : InstrumentParameters())
        if (info.id != InstrumentParameter::kPolyphony)
            instrument->setParameter(info.id, parameters_[static_cast<std::size_t>(info.id)]);
    if (current_ && current_->sampleRate() == sampleRate_) instrument->setModel(current_);
    playing_ = instrument.get();
    if (current_ && current_->sampleRate() == sampleRate_)
        models_[current_].holders.insert(playing_);
    instruments_.push_back(std::move(instrument));
    engine_.setInstrument(playing_);
}

void LiveSession::setVoices(int voices) {
    voices = std::clamp(voices, 1, InstrumentOptions::kMaxVoices);
    // An unchanged count returns here, so the playing instrument is not replaced for nothing.
    if (voices == options_.voices) return;
    options_.voices = voices;
    parameters_[static_cast<std::size_t>(InstrumentParameter::kPolyphony)] = voices;
    // The engine lets the notes of the instrument it replaces ring out.
    if (playing_) replaceInstrument();
}

void LiveSession::setParameter(InstrumentParameter parameter, double value) {
    value = ClampParameter(parameter, value);
    // Kept for instruments built later; the engine drops a parameter that arrives while it has no
    // instrument.
    parameters_[static_cast<std::size_t>(parameter)] = value;
    engine_.setParameter(parameter, value);
}

void LiveSession::setTuning(double a4) {
    // The constructor gets this through options_, but replaceInstrument then applies the clamped
    // value from parameters_, which is the one that counts.
    options_.tuningA4 = a4;
    setParameter(InstrumentParameter::kTuning, a4);
}

void LiveSession::setRelease(double seconds) {
    options_.releaseSeconds = seconds;
    setParameter(InstrumentParameter::kRelease, seconds);
}

void LiveSession::setGainDb(double dB) {
    options_.gainDb = dB;
    setParameter(InstrumentParameter::kGain, dB);
}

void LiveSession::noteOn(int note, int velocity) {
    // The engine would clamp note 200 to 127 and play a wrong key, and the bitset throws beyond
    // its size. Velocity 0 still sounds, since the engine raises it to 1.
    if (note < 0 || note > 127) return;
    keyboard_.set(static_cast<std::size_t>(note));
    keyVelocity_[static_cast<std::size_t>(note)] = velocity;
    engine_.noteOn(note, velocity);
}

void LiveSession::noteOff(int note) {
    if (note < 0 || note > 127) return;
    keyboard_.reset(static_cast<std::size_t>(note));
    engine_.noteOff(note);
}

std::bitset<128> LiveSession::heldNotes() const {
    // A key counts as held while the window or either port holds it, so releasing it in one place
    // does not clear it for the others.
    std::bitset<128> held = keyboard_;
    for (int n = 0; n < 128; ++n)
        if (alsa_.queue().held(n) || jack_.queue().held(n)) held.set(static_cast<std::size_t>(n));
    return held;
}

// Each output keeps its own count, so the figure can jump or fall when the output changes.
std::uint32_t LiveSession::underruns() const {
    return jack_.audioOpen() ? jack_.xruns() : server_.underruns();
}

std::uint64_t LiveSession::framesRendered() const {
    return jack_.audioOpen() ? jack_.framesRendered() : server_.framesRendered();
}

std::string LiveSession::alsaStatus() const {
    if (alsa_.isOpen()) return "ALSA sequencer port " + alsa_.portName();
    if (!started_) return "MIDI port not open";
    return "MIDI port off: " + alsaError_;
}

std::string LiveSession::jackStatus() const {
    // Asks alive rather than isOpen, because the client stays open after its server has gone.
    if (jack_.alive()) return "JACK MIDI port " + jack_.portName();
    return "JACK MIDI: " + (jackError_.empty() ? std::string("not open") : jackError_);
}

std::string LiveSession::outputStatus() const {
    char text[160];
    if (jack_.audioOpen()) {
        const int rate = jack_.sampleRate();
        const int period = jack_.periodFrames();
        // 256 frames at 48000 Hz read as 5.3 ms. The max keeps a rate of 0 from dividing by zero.
        std::snprintf(text, sizeof text, "JACK %s and %s, %d Hz, periods of %d frames (%.1f ms)",
                      jack_.leftName().c_str(), jack_.rightName().c_str(), rate, period,
                      1000.0 * period / std::max(1, rate));
        return text;
    }
    if (!server_.isOpen()) {
        if (outputError_.empty()) return "No sound output";
        return "No sound output: " + outputError_;
    }
    const int rate = server_.sampleRate();
    const int block = server_.blockFrames();
    std::snprintf(text, sizeof text, "%d Hz, blocks of %d frames (%.1f ms)", rate, block,
                  1000.0 * block / std::max(1, rate));
    // Copied out because the buffer is used again for the latency, which is left out when it is
    // not above zero.
    std::string line = text;
    const double latency = server_.measuredLatency();
    if (latency > 0.0) {
        std::snprintf(text, sizeof text, ", latency %.1f ms", 1000.0 * latency);
        line += text;
    }
    return line;
}

std::string LiveSession::priorityStatus() const {
    if (jack_.audioOpen())
        return jack_.realtime() ? "real-time priority (JACK)"
                                : "no real-time priority: the JACK server runs without it";
    return server_.priorityStatus();
}

} // namespace kymata
