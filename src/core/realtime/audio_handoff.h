// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way objects travel to an audio thread and back. The owner thread
// sends items (pointers, or small records of them) in order; the audio thread
// receives them, uses them, and gives back whatever it is done with, which the
// owner then frees. Nothing is freed or allocated on the audio thread, and no
// call takes a lock or waits.
//
// Items are trivially copyable: the handoff never owns what they point to.
// Whatever is on its way when both threads have stopped is the owner's again;
// the owner may then call both ends itself (receive() what was never taken,
// takeBack() what was given back) to free it.
//
//   owner:  send(item)           audio: receive(item) ... giveBack(item)
//   owner:  takeBack(item)  <- the items the audio thread gave back
#include "core/realtime/spsc_queue.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kymata {

template <typename T, std::size_t Capacity = 64> class AudioHandoff {
public:
    // --- owner thread -------------------------------------------------------
    // Queues item for the audio thread; false (the owner keeps it) when
    // Capacity items are already on their way.
    bool send(const T& item) { return toAudio_.push(item); }
    // The oldest item the audio thread gave back; false when there is none.
    bool takeBack(T& item) { return fromAudio_.pop(item); }

    // --- audio thread -------------------------------------------------------
    // The oldest item sent and not yet received; false when there is none.
    bool receive(T& item) {
        flush();
        return toAudio_.pop(item);
    }
    // How many items giveBack() takes now for certain. An audio thread that
    // must give back what it replaces takes a new item only while there is
    // room for the old one.
    std::size_t room() const { return backlog_.size() - backlogCount_; }
    // Hands item back to the owner, after everything given back before it.
    // When the owner is slow to take back, items wait in a backlog of
    // Capacity more; false only when that is full too (the audio thread then
    // keeps the item and gives it back later).
    bool giveBack(const T& item) {
        flush();
        if (backlogCount_ == 0 && fromAudio_.push(item)) return true;
        if (backlogCount_ == backlog_.size()) return false;
        backlog_[backlogCount_++] = item;
        return true;
    }
    // Sends on what waits in the backlog (receive and giveBack call it).
    void flush() {
        std::size_t sent = 0;
        while (sent < backlogCount_ && fromAudio_.push(backlog_[sent]))
            ++sent;
        if (sent == 0) return;
        for (std::size_t i = sent; i < backlogCount_; ++i)
            backlog_[i - sent] = backlog_[i];
        backlogCount_ -= sent;
    }

    static constexpr std::size_t capacity() { return Capacity; }

private:
    SpscQueue<T, Capacity> toAudio_;
    SpscQueue<T, Capacity> fromAudio_;
    std::array<T, Capacity> backlog_{}; // audio thread's
    std::size_t backlogCount_ = 0;
};

} // namespace kymata
