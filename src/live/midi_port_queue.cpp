// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/midi_port_queue.h"

#include "live/live_clock.h"

namespace kymata {

// Filters raw bytes through ChannelMessage, counts what passes and updates the held-note bits
// before pushing it with its time into the queue. A message that finds the queue full is therefore
// still counted as received and still changes the held notes. The consumer takes messages through
// peek(), which keeps one popped message aside until it is dropped.
void MidiPortQueue::receive(const std::uint8_t* bytes, std::size_t size, std::int64_t timeNs) {
    const MidiMessage m = ChannelMessage(bytes, size);
    if (m.size == 0) return;
    received_.fetch_add(1, std::memory_order_relaxed);
    track(m);
    if (!queue_.push({m, timeNs})) overflowed_.fetch_add(1, std::memory_order_relaxed);
}

void MidiPortQueue::receive(const std::uint8_t* bytes, std::size_t size) {
    receive(bytes, size, LiveNowNs());
}

bool MidiPortQueue::peek(TimedMidi& message) {
    if (!hasPeeked_) hasPeeked_ = queue_.pop(peeked_);
    if (hasPeeked_) message = peeked_;
    return hasPeeked_;
}

void MidiPortQueue::clearHeld() {
    held_[0].store(0, std::memory_order_relaxed);
    held_[1].store(0, std::memory_order_relaxed);
}

void MidiPortQueue::track(const MidiMessage& m) {
    const std::uint8_t kind = m.bytes[0] & 0xF0;
    if (kind == 0xB0 && (m.bytes[1] == 120 || m.bytes[1] == 123)) {
        // All sound off, all notes off.
        held_[0].store(0, std::memory_order_relaxed);
        held_[1].store(0, std::memory_order_relaxed);
        return;
    }
    if (kind != 0x90 && kind != 0x80) return;
    const int note = m.bytes[1];
    // Two 64-bit words cover the 128 notes: note 69 is bit 5 of held_[1].
    const std::uint64_t bit = std::uint64_t{1} << (note & 63);
    // A note-on with velocity 0 is a note-off in MIDI, so it clears the bit.
    if (kind == 0x90 && m.bytes[2] > 0)
        held_[note >> 6].fetch_or(bit, std::memory_order_relaxed);
    else
        held_[note >> 6].fetch_and(~bit, std::memory_order_relaxed);
}

bool MidiPortQueue::held(int note) const {
    if (note < 0 || note > 127) return false;
    return (held_[note >> 6].load(std::memory_order_relaxed) >> (note & 63)) & 1u;
}

} // namespace kymata
