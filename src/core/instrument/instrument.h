// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A model played from MIDI: voices, note on and off, sustain, pitch bend,
// pressure and CC 74 (per note with MPE), the fader controllers, levelling and
// a soft clip. One instrument for every host: the command line's MIDI render,
// the plugin and the desktop program's live play give the same samples for
// the same events at the same frames.
//
// Every key plays: a note whose network would be unstable or out of tune at
// the host rate steps its voice an integer number of times a host sample and
// is brought down to the host rate by a low-pass (Decimator). Voices of one
// model and one factor share the four lanes of a LaneBlock; a block is stepped
// only while one of its voices can still be heard or moved.
#include "core/instrument/decimator.h"
#include "core/instrument/instrument_model.h"
#include "core/instrument/instrument_options.h"
#include "core/instrument/instrument_parameters.h"
#include "core/instrument/lane_block.h"
#include "core/realtime/audio_handoff.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kymata {

class Instrument {
public:
    // Samples of the fade of a stolen or cut voice: 5 ms.
    static constexpr double kFadeSeconds = 0.005;
    // How many models may sound at once (the current one and those still ringing).
    static constexpr int kMaxModels = 16;
    // Controls move (and quiet voices are parked) on a grid of this many
    // samples, counted from the instrument's start: the output does not depend
    // on how a host cuts its blocks.
    static constexpr int kControlTick = 16;

    // Allocates everything for the most voices (InstrumentOptions::kMaxVoices)
    // of the largest model at sampleRate; options.voices (1..64) sound at once.
    Instrument(double sampleRate, const InstrumentOptions& options);
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;
    ~Instrument();

    // --- all below are real-time safe: no allocation, no lock, no system call ---

    // Installs the model for the next notes (nullptr: notes are not played);
    // sounding voices go on with their model until they end. Non-owning: the
    // caller keeps a model alive until takeRetiredModel() hands it back, then
    // frees it off the audio thread. The model's sample rate should be this
    // instrument's.
    void setModel(const InstrumentModel* model);
    // A model no voice plays any more and that is not the current one; nullptr
    // when there is none.
    const InstrumentModel* takeRetiredModel();
    const InstrumentModel* model() const { return current_; }

    // The same through the one handoff to an audio thread (AudioHandoff), for
    // a host that sends models from another thread: offerModel() queues a
    // model (or nullptr) for the next process(), which installs it as
    // setModel() would; reclaimModel() returns, on the owner's thread, the
    // models the instrument is done with (those takeRetiredModel() would
    // hand out). Use one way or the other for a host's models. False /
    // nullptr when the queue is full / empty.
    bool offerModel(const InstrumentModel* model) { return handoff_.send({model}); }
    const InstrumentModel* reclaimModel() {
        Offered back{};
        return handoff_.takeBack(back) ? back.model : nullptr;
    }

    // One complete MIDI message: note on/off, polyphonic and channel pressure,
    // controllers 1 and 11 (the faders), 6/38/100/101 (RPN 0: bend range, RPN
    // 6: MPE zones), 64 (sustain), 74 (timbre), 120 (all sound off), 121 (reset
    // controllers), 123..127 (all notes off), pitch bend. Others are ignored.
    void handleMidi(const std::uint8_t* bytes, std::size_t size);
    // channel 0..15.
    void noteOn(int note, int velocity, int channel = 0);
    void noteOff(int note, int channel = 0);
    void setSustain(bool down);
    // bend -8192..8191 (0 centre) of one channel.
    void setPitchBend(int bend, int channel = 0);
    // 0..1: the notes of the channel (with MPE: the note of a member channel,
    // or the zone's from its master channel).
    void setChannelPressure(double pressure, int channel = 0);
    void setNotePressure(int note, double pressure, int channel = 0);
    // CC 74, 0..1 (0.5 at rest).
    void setTimbre(double value, int channel = 0);
    // Releases every held note (sustain still holds them).
    void allNotesOff();
    // Fades every voice out within 5 ms.
    void allSoundOff();

    // Any parameter of the table (instrument_parameters.h), brought into its
    // range; a number that is not finite sets the default. Continuous ones
    // glide, the others apply as the table says.
    void setParameter(InstrumentParameter p, double value);
    // Its value as last set (the table's default before).
    double parameter(InstrumentParameter p) const {
        return parameters_[static_cast<std::size_t>(p)];
    }

    // The setters below ignore numbers that are not finite. Sounding voices
    // glide to the new tuning, bend range and gain.
    void setTuning(double a4);
    // For notes released from now on.
    void setRelease(double seconds);
    void setPitchBendRange(double semitones);
    void setGainDb(double dB);
    // Fader side 0 (left) or 1 (right) at v (-1..1) of the model's travel: its
    // mass is pushed there from where the model draws it, gliding, in every
    // sounding voice, and new notes start with it there. 0 is the model as drawn.
    void setFader(int side, double v);

    // Renders frames samples into left and right (overwrites). Events take
    // effect between calls, so a host splits its block at each event's frame:
    // the output then does not depend on the block size.
    void process(float* left, float* right, int frames);

    int activeVoices() const;
    // Kept for the windows that show it: every note plays now.
    int droppedNotes() const { return 0; }
    // Voices faded out because their output left full scale or stopped being
    // a number.
    int silencedVoices() const { return silenced_; }
    // Frames whose mix went past full scale (and was rounded off), of all
    // frames rendered; the largest magnitude of the mix.
    std::int64_t limitedSamples() const { return limited_; }
    std::int64_t renderedSamples() const { return clock_; }
    double mixPeak() const { return mixPeak_; }
    // Lane-block steps taken (one step of four lanes at the stepping rate):
    // the work done, for the benchmark.
    std::int64_t blockSteps() const { return blockSteps_; }
    // Every sounding voice below -90 dBFS for the last 50 ms (or none sounding).
    bool quiet() const;
    double sampleRate() const { return fs_; }
    int voices() const { return polyphony_; }

private:
    enum class VoiceState : std::uint8_t { kFree, kHeld, kReleased, kFading };
    // A value that moves to its target in equal steps over a number of ticks.
    struct Glide {
        double value = 0.0, target = 0.0, step = 0.0;
        int left = 0;
        void jump(double v) {
            value = target = v;
            left = 0;
        }
        void to(double t, int ticks) {
            if (t == target) return;
            target = t;
            left = ticks;
            step = (t - value) / ticks;
        }
        bool moving() const { return left > 0; }
        void tick() {
            if (left <= 0) return;
            value = --left == 0 ? target : value + step;
        }
    };
    struct Voice {
        VoiceState state = VoiceState::kFree;
        bool sustained = false;
        bool parked = false;
        int note = 0;
        int noteChannel = 0;   // the channel of its note-on (for its note-off)
        int channel = 0;       // the channel whose controllers move it; -1: taken over
        std::uint64_t age = 0; // order of note-ons
        double env = 1.0;      // release envelope
        double envStep = 1.0;
        int fadeLeft = 0;     // samples of the fade still to go
        int quietSamples = 0; // samples in a row below -90 dBFS
        int stillSamples = 0; // samples in a row below -120 dBFS
        double bend = 0.0;    // semitones from its channel
        double pressure = 0.0;
        double timbre = 0.5;
        Glide pitch;                    // the note played, semitones (bends and tuning in)
        std::array<Glide, 2> push{};    // metres the fader masses are pushed
        std::array<double, 2> pushed{}; // how far they are pushed now
        std::array<int, 2> pushMass{-1, -1};
        double inputPosition = 0.0; // in the input file's frames
        double inputStep = 1.0;     // frames a step of the voice
        const InstrumentModel* model = nullptr;
    };
    struct Block {
        std::unique_ptr<LaneBlock> lanes;
        Decimator decimator;
        int factor = 1;
    };
    // MPE: a zone's master channel (0 lower, 15 upper) and its member channels.
    struct Zone {
        int members = 0; // 0: no zone
        double memberBendRange = 48.0;
        int bend = 0; // the master channel's
        double pressure = 0.0;
        double timbre = 0.5;
    };

    static constexpr int kChannels = 16;
    static constexpr int kBlocks = InstrumentOptions::kMaxVoices / LaneBlock::kLanes + 1;

    Block& blockOf(int v) { return blocks_[static_cast<std::size_t>(v / LaneBlock::kLanes)]; }
    static bool sounding(const Voice& v) { return v.state != VoiceState::kFree; }
    bool blockSounding(int b) const;
    int allocate(int factor);
    void startFade(Voice& v);
    void release(Voice& v);
    void retireUnused();
    void controlTick();
    void compactBlocks();
    void processChunk(float* left, float* right, int frames);

    // MPE: the zone (0 lower, 1 upper) a channel is a member of, -1 none.
    int memberZone(int channel) const;
    int masterZone(int channel) const;
    void setZone(int zone, int members);
    double bendSemitones(int channel) const;
    double pitchTarget(const Voice& v) const;
    double pushTarget(const Voice& v, int side) const;
    double rateFor(const Voice& v, double pitch, int factor) const;
    void handleRpn(int channel);

    double fs_;
    int polyphony_;
    InstrumentOptions options_;
    int fadeSamples_;
    int glideTicks_;
    int glideSamples_;
    int parkSamples_;
    const InstrumentModel* current_ = nullptr;
    std::array<const InstrumentModel*, kMaxModels> ringing_{}; // models voices may play
    std::array<const InstrumentModel*, 4 * kMaxModels> retired_{};
    int retiredCount_ = 0;
    struct Offered {
        const InstrumentModel* model;
    };
    AudioHandoff<Offered, 4 * kMaxModels> handoff_;
    bool offered_ = false; // models come by the handoff: they go back by it
    void exchangeModels();

    std::vector<Block> blocks_;
    std::vector<Voice> voices_;
    std::uint64_t nextAge_ = 1;
    bool sustain_ = false;
    std::array<int, kChannels> channelBend_{};
    std::array<double, kChannels> channelBendRange_{}; // < 0: the parameter's
    std::array<double, kChannels> channelPressure_{};
    std::array<double, kChannels> channelTimbre_{};
    std::array<int, kChannels> rpn_{}; // selected RPN, (MSB << 7) | LSB; 0x3FFF none
    std::array<int, kChannels> dataMsb_{};
    std::array<Zone, 2> zones_{};
    std::array<double, 2> fader_{};
    std::array<double, kParameterCount> parameters_{};
    double velocityExponent_ = 1.0;
    bool inputFollowsPitch_ = true;

    // The output level glides sample by sample.
    double gain_ = 1.0, gainTarget_ = 1.0, gainStep_ = 0.0;
    int gainLeft_ = 0;
    double envStep_ = 1.0; // release envelope factor a sample

    std::int64_t clock_ = 0; // samples rendered
    std::int64_t limited_ = 0;
    std::int64_t blockSteps_ = 0;
    double mixPeak_ = 0.0;
    int silenced_ = 0;

    // Scratch of one chunk (at most a tick): lane outputs at the stepping
    // rate, the input frames of each lane, and the mix.
    static constexpr int kScratch = kControlTick * Decimator::kMaxFactor;
    std::vector<double> laneLeft_, laneRight_;
    std::vector<std::int16_t> laneInput_;
    std::array<double, kControlTick> mixLeft_{}, mixRight_{};
};

} // namespace kymata
