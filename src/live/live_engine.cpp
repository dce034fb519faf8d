// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/live_engine.h"

#include "core/instrument/instrument.h"
#include "live/live_clock.h"

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;
// An output that wakes further than this from where its blocks say it should
// has stopped or skipped: the block clock starts afresh.
constexpr std::int64_t kClockResetNs = 50000000;
// How much of each wake-up's error the block clock follows: enough to track
// the output's clock, little enough to smooth its jitter away.
constexpr std::int64_t kClockFollow = 128;
// A stamp this far ahead of the block is from another clock (a test's, a
// port's first guess): it plays at once.
constexpr std::int64_t kFutureLimitNs = kNsPerSecond;

bool IsNoteOn(const MidiMessage& m) {
    return (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
}

} // namespace

void LiveEngine::addSource(MidiPortQueue& source) {
    if (sourceCount_ < kMaxSources) sources_[static_cast<std::size_t>(sourceCount_++)] = &source;
}

bool LiveEngine::post(const Command& command) {
    return commands_.push(command);
}

bool LiveEngine::setInstrument(Instrument* instrument) {
    return objects_.send({nullptr, instrument});
}

bool LiveEngine::setModel(const InstrumentModel* model) {
    return objects_.send({model, nullptr});
}

bool LiveEngine::sendMidi(const MidiMessage& message) {
    Command c;
    c.kind = Kind::kMidi;
    c.midi = message;
    c.timeNs = LiveNowNs();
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

bool LiveEngine::setParameter(InstrumentParameter parameter, double value) {
    return post({Kind::kParameter, {}, parameter, value, 0});
}

void LiveEngine::takeObjects() {
    // An instrument replaced, or a model the current one no longer plays, goes
    // back in the order it happened: the owner frees an instrument's models
    // only after the instrument.
    Retired item;
    while (objects_.room() > 1 && objects_.receive(item)) {
        if (item.instrument) {
            // One instrument rings out at a time; one at another rate cannot.
            retireInstrument(ringing_);
            ringing_ = nullptr;
            if (instrument_ && instrument_->sampleRate() == item.instrument->sampleRate() &&
                instrument_->activeVoices() > 0)
                ringing_ = instrument_;
            else
                retireInstrument(instrument_);
            instrument_ = item.instrument;
            rate_ = instrument_->sampleRate();
        } else if (instrument_) {
            instrument_->setModel(item.model);
        }
    }
}

void LiveEngine::retireInstrument(Instrument* instrument) {
    if (!instrument) return;
    // Its models first: the owner frees them once no instrument holds them.
    while (const InstrumentModel* model = instrument->takeRetiredModel())
        if (!objects_.giveBack({model, instrument})) break;
    objects_.giveBack({nullptr, instrument});
}

void LiveEngine::play(const MidiMessage& message) {
    // Notes ringing out in a replaced instrument still hear their note-offs,
    // the sustain pedal and the bend.
    if (ringing_ && !IsNoteOn(message)) ringing_->handleMidi(message.bytes, message.size);
    if (!instrument_) return;
    if (IsNoteOn(message)) notes_.fetch_add(1, std::memory_order_relaxed);
    instrument_->handleMidi(message.bytes, message.size);
}

void LiveEngine::apply(const Command& c) {
    switch (c.kind) {
    case Kind::kMidi:
        play(c.midi);
        break;
    case Kind::kParameter:
        if (ringing_ && c.parameter != InstrumentParameter::kPolyphony)
            ringing_->setParameter(c.parameter, c.value);
        if (instrument_) instrument_->setParameter(c.parameter, c.value);
        break;
    }
}

void LiveEngine::advanceClock(std::int64_t timeNs, int frames) {
    const std::int64_t error = timeNs - nextStartNs_;
    if (!clockValid_ || error > kClockResetNs || error < -kClockResetNs) {
        blockStartNs_ = timeNs;
        clockValid_ = true;
    } else {
        blockStartNs_ = nextStartNs_ + error / kClockFollow;
    }
    nextStartNs_ =
        blockStartNs_ + static_cast<std::int64_t>(std::llround(frames * kNsPerSecond / rate_));
}

int LiveEngine::frameOf(std::int64_t timeNs, int frames) const {
    // One block late: what came in the block before this one's start lands
    // as far from this block's end as it came before its start.
    if (!clocked_) return 0;
    const std::int64_t before = blockStartNs_ - timeNs;
    if (before <= 0) {
        if (-before > kFutureLimitNs) return 0;
        return frames; // not yet due
    }
    const auto back =
        static_cast<std::int64_t>(std::llround(double(before) * rate_ / kNsPerSecond));
    return static_cast<int>(std::max<std::int64_t>(0, frames - back));
}

void LiveEngine::renderPart(float* left, float* right, int frames) {
    if (frames <= 0) return;
    if (instrument_) {
        instrument_->process(left, right, frames);
    } else {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    for (int done = 0; ringing_ && done < frames;) {
        const int n = std::min(frames - done, kMaxRingOutFrames);
        ringing_->process(ringLeft_.data(), ringRight_.data(), n);
        for (int i = 0; i < n; ++i) {
            left[done + i] = std::clamp(left[done + i] + ringLeft_[std::size_t(i)], -1.0f, 1.0f);
            right[done + i] = std::clamp(right[done + i] + ringRight_[std::size_t(i)], -1.0f, 1.0f);
        }
        done += n;
    }
}

void LiveEngine::render(float* left, float* right, int frames, std::int64_t timeNs) {
    renderBlock(left, right, frames, true, timeNs);
}

void LiveEngine::renderBlock(float* left, float* right, int frames, bool clocked,
                             std::int64_t timeNs) {
    takeObjects();
    clocked_ = clocked;
    if (clocked) advanceClock(timeNs, frames);
    const int channel = channel_.load(std::memory_order_relaxed);
    int done = 0;
    for (;;) {
        // The earliest message due in this block, from the window or a port.
        int at = frames;
        int from = -1; // -1: the window's command; else a port
        if (!hasNextCommand_) hasNextCommand_ = commands_.pop(nextCommand_);
        while (hasNextCommand_ && nextCommand_.kind != Kind::kMidi) {
            apply(nextCommand_); // settings act at once
            hasNextCommand_ = commands_.pop(nextCommand_);
        }
        if (hasNextCommand_) at = frameOf(nextCommand_.timeNs, frames);
        TimedMidi message;
        for (int s = 0; s < sourceCount_; ++s) {
            MidiPortQueue& source = *sources_[static_cast<std::size_t>(s)];
            while (source.peek(message) && channel >= 0 &&
                   (message.message.bytes[0] & 0x0F) != channel)
                source.drop();
            if (!source.peek(message)) continue;
            const int frame = frameOf(message.timeNs, frames);
            if (frame < at) {
                at = frame;
                from = s;
            }
        }
        if (at >= frames) break;
        at = std::max(at, done);
        renderPart(left + done, right + done, at - done);
        done = at;
        if (from < 0) {
            apply(nextCommand_);
            hasNextCommand_ = false;
        } else {
            MidiPortQueue& source = *sources_[static_cast<std::size_t>(from)];
            source.peek(message);
            source.drop();
            play(message.message);
        }
    }
    renderPart(left + done, right + done, frames - done);

    std::uint64_t limited = 0;
    float peak = 0.0f;
    for (int i = 0; i < frames; ++i) {
        const float l = std::fabs(left[i]);
        const float r = std::fabs(right[i]);
        peak = std::max({peak, l, r});
        limited += (l > kLimitLevel) + (r > kLimitLevel);
    }
    if (ringing_ && ringing_->activeVoices() == 0) {
        retireInstrument(ringing_);
        ringing_ = nullptr;
    }
    if (instrument_) {
        while (const InstrumentModel* model = instrument_->takeRetiredModel())
            if (!objects_.giveBack({model, instrument_})) break; // kept ringing; lost at worst
        activeVoices_.store(instrument_->activeVoices() + (ringing_ ? ringing_->activeVoices() : 0),
                            std::memory_order_relaxed);
        droppedNotes_.store(instrument_->droppedNotes(), std::memory_order_relaxed);
    }
    if (peak > peak_.load(std::memory_order_relaxed)) peak_.store(peak, std::memory_order_relaxed);
    if (limited) {
        limited_.fetch_add(limited, std::memory_order_relaxed);
        limitedSince_.store(true, std::memory_order_relaxed);
    }
    samples_.fetch_add(2 * static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
    blocks_.fetch_add(1, std::memory_order_relaxed);
}

} // namespace kymata
