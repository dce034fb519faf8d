// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A model played from MIDI: voices, note on and off, sustain, pitch bend, the
// fader controllers, levelling and a soft clip. One instrument for every host:
// the command line's MIDI render, the plugin and the desktop program's live
// play give the same samples for the same events at the same frames.
#include "core/instrument/instrument_model.h"
#include "core/instrument/instrument_options.h"
#include "core/instrument/instrument_parameters.h"
#include "core/instrument/lane_block.h"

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

    // Allocates everything for options.voices (clamped to 1..64) voices of the
    // largest model at sampleRate.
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

    // One complete MIDI message (any channel): note on/off, controllers 1 and
    // 11 (the faders), 64 (sustain), 120 (all sound off), 121 (reset
    // controllers), 123..127 (all notes off), pitch bend. Others are ignored.
    void handleMidi(const std::uint8_t* bytes, std::size_t size);
    void noteOn(int note, int velocity);
    void noteOff(int note);
    void setSustain(bool down);
    // bend -8192..8191 (0 centre).
    void setPitchBend(int bend);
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

    // The setters below ignore numbers that are not finite. Sounding voices are
    // retuned too (a note the new tuning makes unstable fades out).
    void setTuning(double a4);
    // For notes released from now on.
    void setRelease(double seconds);
    void setPitchBendRange(double semitones);
    void setGainDb(double dB);
    // Fader side 0 (left) or 1 (right) at v metres (-1..1): its mass jumps there
    // at rest in every sounding voice, and new notes start with it there.
    void setFader(int side, double v);

    // Renders frames samples into left and right (overwrites). Events take
    // effect between calls, so a host splits its block at each event's frame:
    // the output then does not depend on the block size.
    void process(float* left, float* right, int frames);

    int activeVoices() const;
    // Notes not played because they lie above the highest playable note.
    int droppedNotes() const { return dropped_; }
    // Every sounding voice below -90 dBFS for the last 50 ms (or none sounding).
    bool quiet() const;
    double sampleRate() const { return fs_; }
    int voices() const { return polyphony_; }

private:
    enum class VoiceState : std::uint8_t { kFree, kHeld, kReleased, kFading };
    struct Voice {
        VoiceState state = VoiceState::kFree;
        bool sustained = false;
        int note = 0;
        std::uint64_t age = 0; // order of note-ons
        double env = 1.0;      // release envelope
        double envStep = 1.0;
        int fadeLeft = 0;     // samples of the fade still to go
        int quietSamples = 0; // samples in a row below -90 dBFS
        VoiceInput input;
        const InstrumentModel* model = nullptr;
    };

    LaneBlock& BlockOf(int v) { return *blocks_[static_cast<std::size_t>(v / LaneBlock::kLanes)]; }
    bool Sounding(const Voice& v) const { return v.state != VoiceState::kFree; }
    int Allocate();
    void StartFade(Voice& v);
    void Release(Voice& v);
    void Retune(int v);
    double RateFor(const InstrumentModel& m, int note) const;
    double Gain(const Voice& v) const;
    void RetireUnused();
    void ProcessChunk(float* left, float* right, int frames);

    double fs_;
    int polyphony_;
    InstrumentOptions options_;
    int fadeSamples_;
    const InstrumentModel* current_ = nullptr;
    std::array<const InstrumentModel*, kMaxModels> ringing_{}; // models voices may play
    std::array<const InstrumentModel*, 4 * kMaxModels> retired_{};
    int retiredCount_ = 0;

    std::vector<std::unique_ptr<LaneBlock>> blocks_;
    std::vector<Voice> voices_;
    std::uint64_t nextAge_ = 1;
    bool sustain_ = false;
    int bend_ = 0;
    double gain_ = 1.0;    // from gainDb
    double envStep_ = 1.0; // release envelope factor a sample
    std::array<bool, 2> faderSet_{};
    std::array<double, 2> fader_{};
    std::array<double, 128> controllerFader_{};
    std::array<double, kParameterCount> parameters_{};
    int dropped_ = 0;

    // Scratch of one chunk: lane outputs and the mix.
    static constexpr int kChunk = 256;
    std::vector<double> laneLeft_, laneRight_, mixLeft_, mixRight_;
};

} // namespace kymata
