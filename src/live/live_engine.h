// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio thread's side of live play: it owns nothing but drives an
// Instrument with what the interface thread and the MIDI ports send it, and
// hands back what the interface thread must free. Instruments and models
// travel through an AudioHandoff, messages through lock-free queues, so
// render() allocates nothing, takes no lock and makes no system call.
//
// Timing, as in a DAW: every MIDI message takes effect one block after it was
// played, at its own frame. A message played during the block before this one
// lands in this block as far in as it came into that one; the spacing of
// notes is kept to the sample, whatever the block size.
#include "core/instrument/instrument_parameters.h"
#include "core/realtime/audio_handoff.h"
#include "core/realtime/spsc_queue.h"
#include "live/audio_renderer.h"
#include "live/midi_message.h"
#include "live/midi_port_queue.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace kymata {

class Instrument;
class InstrumentModel;

class LiveEngine final : public AudioRenderer {
public:
    static constexpr int kMaxSources = 4;
    // Where the instrument's soft clip begins to bend: a sample beyond it is
    // limited.
    static constexpr float kLimitLevel = 0.75f;

    // What travels through the handoff. Sent: {null, instrument} plays that
    // instrument from now on, {model or null, null} sets the model for the
    // next notes. Given back: {null, instrument} an instrument that was
    // replaced, {model, instrument} a model that instrument plays no more.
    struct Retired {
        const InstrumentModel* model = nullptr;
        Instrument* instrument = nullptr;
    };

    // The most frames an instrument that was replaced renders at once while
    // its notes ring out (longer blocks are split).
    static constexpr int kMaxRingOutFrames = 1024;

    LiveEngine() = default;

    // --- interface thread (one producer) -------------------------------------
    // A MIDI port's queue to drain; it must outlive the engine. At most
    // kMaxSources; call before the output starts.
    void addSource(MidiPortQueue& source);
    // The instrument to play from now on (owned by the caller, who keeps it
    // until it comes back through takeRetired). False when the queue is full.
    // The one it replaces lets its sounding notes ring out to their end (it
    // hears every message but note-ons) when it plays at the same rate.
    bool setInstrument(Instrument* instrument);
    // The model for the next notes; the caller keeps it until it comes back.
    bool setModel(const InstrumentModel* model);
    // One MIDI message as if from a port (the window's keyboard), played now.
    bool sendMidi(const MidiMessage& message);
    bool noteOn(int note, int velocity);
    bool noteOff(int note);
    // Any of the instrument's parameters (instrument_parameters.h), at once.
    bool setParameter(InstrumentParameter parameter, double value);
    // Only messages of this channel (0..15) from the ports; -1: every channel.
    void setChannel(int channel) { channel_.store(channel, std::memory_order_relaxed); }
    int channel() const { return channel_.load(std::memory_order_relaxed); }
    // What the audio thread is done with, oldest first; false when none.
    bool takeRetired(Retired& retired) { return objects_.takeBack(retired); }

    // --- any thread: the audio thread's latest figures ------------------------
    int activeVoices() const { return activeVoices_.load(std::memory_order_relaxed); }
    int droppedNotes() const { return droppedNotes_.load(std::memory_order_relaxed); }
    // The largest sample magnitude since the last call (for a level meter).
    float takePeak() { return peak_.exchange(0.0f, std::memory_order_relaxed); }
    // Whether a sample was limited (beyond kLimitLevel) since the last call.
    bool takeLimited() { return limitedSince_.exchange(false, std::memory_order_relaxed); }
    // Samples rendered and limited so far (both channels).
    std::uint64_t samples() const { return samples_.load(std::memory_order_relaxed); }
    std::uint64_t limitedSamples() const { return limited_.load(std::memory_order_relaxed); }
    std::uint64_t blocks() const { return blocks_.load(std::memory_order_relaxed); }
    // Notes that reached an instrument (from the ports and the keyboard).
    std::uint64_t notesPlayed() const { return notes_.load(std::memory_order_relaxed); }

    // --- audio thread ----------------------------------------------------------
    void render(float* left, float* right, int frames, std::int64_t timeNs) override;
    // A block for a caller that is not an output (a test, an offline run):
    // everything sent so far takes effect at its first frame.
    void render(float* left, float* right, int frames) {
        renderBlock(left, right, frames, false, 0);
    }

private:
    enum class Kind : std::uint8_t { kMidi, kParameter };
    struct Command {
        Kind kind = Kind::kMidi;
        MidiMessage midi;
        InstrumentParameter parameter = InstrumentParameter::kGain;
        double value = 0.0;
        std::int64_t timeNs = 0;
    };

    bool post(const Command& command);
    void takeObjects();
    void apply(const Command& command);
    void play(const MidiMessage& message);
    // The frame of this block at which an event played at timeNs takes
    // effect; frames or more when it belongs to a later block.
    int frameOf(std::int64_t timeNs, int frames) const;
    void advanceClock(std::int64_t timeNs, int frames);
    void renderPart(float* left, float* right, int frames);
    void retireInstrument(Instrument* instrument);
    void renderBlock(float* left, float* right, int frames, bool clocked, std::int64_t timeNs);

    AudioHandoff<Retired, 256> objects_;
    SpscQueue<Command, 1024> commands_;
    Command nextCommand_; // audio thread's: taken from commands_, not yet due
    bool hasNextCommand_ = false;

    std::array<MidiPortQueue*, kMaxSources> sources_{};
    int sourceCount_ = 0;
    Instrument* instrument_ = nullptr; // audio thread's
    Instrument* ringing_ = nullptr;    // the one replaced, while its notes ring out
    std::array<float, kMaxRingOutFrames> ringLeft_{};
    std::array<float, kMaxRingOutFrames> ringRight_{};
    double rate_ = 48000.0; // the instrument's
    // The block clock: when this block was asked for, smoothed over the
    // output's wake-up jitter (audio thread's).
    bool clocked_ = false; // this block has a time
    bool clockValid_ = false;
    std::int64_t blockStartNs_ = 0;
    std::int64_t nextStartNs_ = 0;
    std::atomic<int> channel_{-1};
    std::atomic<int> activeVoices_{0};
    std::atomic<int> droppedNotes_{0};
    std::atomic<float> peak_{0.0f};
    std::atomic<bool> limitedSince_{false};
    std::atomic<std::uint64_t> samples_{0};
    std::atomic<std::uint64_t> limited_{0};
    std::atomic<std::uint64_t> blocks_{0};
    std::atomic<std::uint64_t> notes_{0};
};

} // namespace kymata
