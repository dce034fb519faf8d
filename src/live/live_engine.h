// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio thread's side of live play: it owns nothing but drives an
// Instrument with what the interface thread and the MIDI ports send it, and
// hands back what the interface thread must free. Between the threads run only
// lock-free single-producer, single-consumer queues, so render() allocates
// nothing, takes no lock and makes no system call.
#include "core/realtime/spsc_queue.h"
#include "live/audio_renderer.h"
#include "live/midi_message.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace kymata {

class Instrument;
class InstrumentModel;
class MidiPortQueue;

class LiveEngine final : public AudioRenderer {
public:
    static constexpr int kMaxSources = 4;

    // What comes back from the audio thread: a model no voice plays any more
    // (retired by instrument), or an instrument that was replaced.
    struct Retired {
        const InstrumentModel* model = nullptr;
        Instrument* instrument = nullptr; // the one that retired model, or the replaced one
    };

    LiveEngine() = default;

    // --- interface thread (one producer) -------------------------------------
    // A MIDI port's queue to drain; it must outlive the engine. At most
    // kMaxSources; call before the output starts.
    void addSource(MidiPortQueue& source);
    // The instrument to play from now on (owned by the caller, who keeps it
    // until it comes back through takeRetired). False when the queue is full.
    bool setInstrument(Instrument* instrument);
    // The model for the next notes; the caller keeps it until it comes back.
    bool setModel(const InstrumentModel* model);
    // One MIDI message as if from a port (the window's keyboard).
    bool sendMidi(const MidiMessage& message);
    bool noteOn(int note, int velocity);
    bool noteOff(int note);
    bool setTuning(double a4);
    bool setRelease(double seconds);
    bool setGainDb(double dB);
    // What the audio thread is done with, oldest first; false when none.
    bool takeRetired(Retired& retired);

    // --- any thread: the audio thread's latest figures ------------------------
    int activeVoices() const { return activeVoices_.load(std::memory_order_relaxed); }
    int droppedNotes() const { return droppedNotes_.load(std::memory_order_relaxed); }
    // The largest sample magnitude since the last call (for a level meter).
    float takePeak() { return peak_.exchange(0.0f, std::memory_order_relaxed); }
    std::uint64_t blocks() const { return blocks_.load(std::memory_order_relaxed); }
    // Notes that reached an instrument (from the ports and the keyboard).
    std::uint64_t notesPlayed() const { return notes_.load(std::memory_order_relaxed); }

    // --- audio thread ----------------------------------------------------------
    void render(float* left, float* right, int frames) override;

private:
    enum class Kind : std::uint8_t { kMidi, kInstrument, kModel, kTuning, kRelease, kGain };
    struct Command {
        Kind kind = Kind::kMidi;
        MidiMessage midi;
        double value = 0.0;
        const void* pointer = nullptr;
    };

    bool post(const Command& command);
    void apply(const Command& command);
    void play(const MidiMessage& message);
    void retire(Retired item);
    void flushRetired();

    SpscQueue<Command, 1024> commands_;
    SpscQueue<Retired, 256> retired_;
    // Retirements the full queue could not take yet, sent on the next block.
    std::array<Retired, 64> backlog_{};
    int backlogCount_ = 0;

    std::array<MidiPortQueue*, kMaxSources> sources_{};
    int sourceCount_ = 0;
    Instrument* instrument_ = nullptr; // audio thread's
    std::atomic<int> activeVoices_{0};
    std::atomic<int> droppedNotes_{0};
    std::atomic<float> peak_{0.0f};
    std::atomic<std::uint64_t> blocks_{0};
    std::atomic<std::uint64_t> notes_{0};
};

} // namespace kymata
