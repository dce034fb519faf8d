// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one MIDI port hands to the audio thread: its messages, each with the
// time it was played, in a lock-free queue (the port's own thread produces,
// the audio thread consumes), how many came, and which notes are held now
// (for the window's keyboard).
#include "core/realtime/spsc_queue.h"
#include "live/midi_message.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kymata {

// A message and when it was played, in nanoseconds of the monotonic clock
// (live_clock.h).
struct TimedMidi {
    MidiMessage message;
    std::int64_t timeNs = 0;
};

class MidiPortQueue {
public:
    // Producer side (the port's thread): queues one raw message played at
    // timeNs. Messages the voices cannot use are dropped here; so is one that
    // finds the queue full (counted). Real-time safe.
    void receive(const std::uint8_t* bytes, std::size_t size, std::int64_t timeNs);
    // The same, played now.
    void receive(const std::uint8_t* bytes, std::size_t size);

    // Consumer side (the audio thread): the oldest message not yet taken.
    bool peek(TimedMidi& message);
    // Drops the message peek() returned.
    void drop() { hasPeeked_ = false; }
    bool pop(TimedMidi& message) {
        if (!peek(message)) return false;
        drop();
        return true;
    }

    // Any thread.
    std::uint32_t received() const { return received_.load(std::memory_order_relaxed); }
    std::uint32_t overflowed() const { return overflowed_.load(std::memory_order_relaxed); }
    bool held(int note) const;
    // Forgets the held notes (the port closed under them).
    void clearHeld();

private:
    void track(const MidiMessage& m);

    SpscQueue<TimedMidi, 1024> queue_;
    TimedMidi peeked_; // consumer's
    bool hasPeeked_ = false;
    std::atomic<std::uint32_t> received_{0};
    std::atomic<std::uint32_t> overflowed_{0};
    std::atomic<std::uint64_t> held_[2] = {0, 0};
};

} // namespace kymata
