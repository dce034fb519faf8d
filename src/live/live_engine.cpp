// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/live_engine.h"

#include "core/instrument/instrument.h"
#include "live/midi_port_queue.h"

#include <algorithm>
#include <cmath>

namespace kymata {

void LiveEngine::addSource(MidiPortQueue& source) {
    if (sourceCount_ < kMaxSources) sources_[static_cast<std::size_t>(sourceCount_++)] = &source;
}

bool LiveEngine::post(const Command& command) {
    return commands_.push(command);
}

bool LiveEngine::setInstrument(Instrument* instrument) {
    Command c;
    c.kind = Kind::kInstrument;
    c.pointer = instrument;
    return post(c);
}

bool LiveEngine::setModel(const InstrumentModel* model) {
    Command c;
    c.kind = Kind::kModel;
    c.pointer = model;
    return post(c);
}

bool LiveEngine::sendMidi(const MidiMessage& message) {
    Command c;
    c.kind = Kind::kMidi;
    c.midi = message;
    return message.size > 0 && post(c);
}

bool LiveEngine::noteOn(int note, int velocity) {
    const std::uint8_t bytes[3] = {0x90, std::uint8_t(std::clamp(note, 0, 127)),
                                   std::uint8_t(std::clamp(velocity, 1, 127))};
    return sendMidi(ChannelMessage(bytes, 3));
}

bool LiveEngine::noteOff(int note) {
    const std::uint8_t bytes[3] = {0x80, std::uint8_t(std::clamp(note, 0, 127)), 0};
    return sendMidi(ChannelMessage(bytes, 3));
}

bool LiveEngine::setTuning(double a4) {
    return post({Kind::kTuning, {}, a4, nullptr});
}

bool LiveEngine::setRelease(double seconds) {
    return post({Kind::kRelease, {}, seconds, nullptr});
}

bool LiveEngine::setGainDb(double dB) {
    return post({Kind::kGain, {}, dB, nullptr});
}

bool LiveEngine::takeRetired(Retired& retired) {
    return retired_.pop(retired);
}

void LiveEngine::retire(Retired item) {
    // Order matters to the owner (an instrument before the models it left
    // behind), so nothing overtakes the backlog.
    if (backlogCount_ == 0 && retired_.push(item)) return;
    if (backlogCount_ < static_cast<int>(backlog_.size()))
        backlog_[static_cast<std::size_t>(backlogCount_++)] = item;
    // With the backlog full as well the item is lost to its owner, who frees
    // what is left when the player stops; the audio thread never waits.
}

void LiveEngine::flushRetired() {
    int sent = 0;
    while (sent < backlogCount_ && retired_.push(backlog_[static_cast<std::size_t>(sent)]))
        ++sent;
    if (sent == 0) return;
    std::copy(backlog_.begin() + sent, backlog_.begin() + backlogCount_, backlog_.begin());
    backlogCount_ -= sent;
}

void LiveEngine::play(const MidiMessage& message) {
    if (!instrument_) return;
    const std::uint8_t kind = message.bytes[0] & 0xF0;
    if (kind == 0x90 && message.bytes[2] > 0) notes_.fetch_add(1, std::memory_order_relaxed);
    instrument_->handleMidi(message.bytes, message.size);
}

void LiveEngine::apply(const Command& c) {
    switch (c.kind) {
    case Kind::kMidi:
        play(c.midi);
        break;
    case Kind::kInstrument: {
        Instrument* old = instrument_;
        instrument_ = static_cast<Instrument*>(const_cast<void*>(c.pointer));
        if (old) retire({nullptr, old});
        break;
    }
    case Kind::kModel:
        if (instrument_) instrument_->setModel(static_cast<const InstrumentModel*>(c.pointer));
        break;
    case Kind::kTuning:
        if (instrument_) instrument_->setTuning(c.value);
        break;
    case Kind::kRelease:
        if (instrument_) instrument_->setRelease(c.value);
        break;
    case Kind::kGain:
        if (instrument_) instrument_->setGainDb(c.value);
        break;
    }
}

void LiveEngine::render(float* left, float* right, int frames) {
    flushRetired();
    Command command;
    while (commands_.pop(command))
        apply(command);
    // The ports' messages all take effect at the start of the block: a block
    // is one server request, about 5 ms.
    MidiMessage message;
    for (int s = 0; s < sourceCount_; ++s)
        while (sources_[static_cast<std::size_t>(s)]->pop(message))
            play(message);
    if (!instrument_) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        blocks_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    instrument_->process(left, right, frames);
    while (const InstrumentModel* model = instrument_->takeRetiredModel())
        retire({model, instrument_});
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    if (peak > peak_.load(std::memory_order_relaxed)) peak_.store(peak, std::memory_order_relaxed);
    activeVoices_.store(instrument_->activeVoices(), std::memory_order_relaxed);
    droppedNotes_.store(instrument_->droppedNotes(), std::memory_order_relaxed);
    blocks_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace kymata
