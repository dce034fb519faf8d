// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Live play without a window: the MIDI ports, the sound output (JACK's ports
// when a JACK server runs, else the sound server), the audio thread's engine,
// and the instruments and models it plays with their owner. The owner's
// thread (the caller's) installs prepared models, changes settings and frees
// what the audio thread hands back (reclaim(), called every few tens of
// milliseconds); nothing is freed on the audio thread. The desktop's
// Instrument window and kymata-cli live both play through one of these.
#include "core/instrument/instrument_options.h"
#include "core/instrument/instrument_parameters.h"
#include "live/alsa_midi_port.h"
#include "live/jack_client.h"
#include "live/live_audio_output.h"
#include "live/live_engine.h"

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kymata {

class Instrument;
class InstrumentModel;

class LiveSession {
public:
    // The rate and block asked of the sound server where it allows: 256
    // frames at 48 kHz. A JACK server sets both itself.
    static constexpr int kSampleRate = 48000;
    static constexpr int kBlockFrames = 256;
    static constexpr const char* kPortName = "Kymata";

    enum class Output {
        kAutomatic,   // JACK while a server runs, else the sound server
        kSoundServer, // always the sound server
        kJack,        // only JACK (silent without a server)
        kNone,        // no output: a caller renders the engine itself
    };

    LiveSession();
    // Stops the output and the ports first, then frees every instrument and
    // model.
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // Opens the MIDI ports and the output; each that fails says why in its
    // status.
    void start(Output output = Output::kAutomatic);
    bool started() const { return started_; }
    // Looks again for a JACK server (one started after us, or one that went
    // away) and moves the output where it belongs; true when anything changed.
    bool watch();
    // The rate the instrument plays at (the output's); models are prepared
    // at it.
    double sampleRate() const { return sampleRate_; }

    // The model for the next notes (null: none); sounding notes ring on with
    // theirs. A model prepared at another rate than sampleRate() is refused.
    void install(std::unique_ptr<InstrumentModel> model);
    const InstrumentModel* model() const { return current_; }

    // Any parameter of the instrument's table, kept for the instruments to
    // come (a change of polyphony or rate makes a new one).
    void setParameter(InstrumentParameter parameter, double value);
    double parameter(InstrumentParameter parameter) const {
        return parameters_[static_cast<std::size_t>(parameter)];
    }
    void setVoices(int voices);
    void setTuning(double a4);
    void setRelease(double seconds);
    void setGainDb(double dB);
    const InstrumentOptions& options() const { return options_; }
    // The block asked of the sound server (JACK keeps its own period); the
    // output opens afresh with it.
    void setBlockFrames(int frames);
    int blockFrames() const { return blockFrames_; }
    void setOutput(Output output);
    Output output() const { return outputChoice_; }
    // The MIDI input: every device ("") or one source of midiInputs() (its
    // id), at the port of its system (the other port then takes none).
    void setMidiInput(const std::string& input);
    const std::string& midiInput() const { return input_; }
    // The sources of both systems, ids "alsa:..." and "jack:...".
    std::vector<MidiSource> midiInputs() const;
    // Why the chosen input is not connected ("" when it is).
    const std::string& inputError() const { return inputError_; }
    // Messages of this channel only (0..15); -1 every channel.
    void setChannel(int channel) { engine_.setChannel(channel); }

    // The window's keyboard (and the command line's notes).
    void noteOn(int note, int velocity);
    void noteOff(int note);
    // Held at a port or on the keyboard.
    std::bitset<128> heldNotes() const;

    // One line each, for a window or a terminal.
    std::string alsaStatus() const;
    std::string jackStatus() const;
    std::string outputStatus() const;
    // Whether the audio thread runs with real-time priority; the reason when
    // it was refused ("" while unknown).
    std::string priorityStatus() const;

    AlsaMidiPort& alsa() { return alsa_; }
    JackClient& jack() { return jack_; }
    const AlsaMidiPort& alsa() const { return alsa_; }
    const JackClient& jack() const { return jack_; }
    LiveEngine& engine() { return engine_; }
    const LiveEngine& engine() const { return engine_; }
    const LiveAudioOutput& soundServer() const { return server_; }
    bool jackAudio() const { return jack_.audioOpen(); }
    bool outputOpen() const { return server_.isOpen() || jack_.audioOpen(); }
    // Blocks the output failed to deliver in time, since it opened.
    std::uint32_t underruns() const;
    std::uint64_t framesRendered() const;

    // Frees what the audio thread handed back.
    void reclaim();
    // Models alive now, the one being played included.
    int modelsAlive() const { return static_cast<int>(models_.size()); }
    // Called when the rate changed (a JACK server at another rate): the
    // owner prepares its model afresh at sampleRate().
    void setRateChanged(std::function<void()> onRateChanged);

private:
    void openOutput();
    void closeOutput();
    void hand(const InstrumentModel* model);
    void release(const InstrumentModel* model, Instrument* holder);
    void freeIfUnused(const InstrumentModel* model);
    void replaceInstrument();
    void connectInputs();

    InstrumentOptions options_;
    std::array<double, kParameterCount> parameters_{};
    double sampleRate_ = kSampleRate;
    int blockFrames_ = kBlockFrames;
    Output outputChoice_ = Output::kAutomatic;
    AlsaMidiPort alsa_;
    JackClient jack_;
    std::string alsaError_;
    std::string jackError_;
    std::string outputError_;
    std::string input_;
    std::string inputError_;
    std::vector<MidiSource> lastInputs_;
    std::array<int, 128> keyVelocity_{};
    bool replayHeld_ = false;
    LiveEngine engine_;
    LiveAudioOutput server_;
    bool started_ = false;
    bool jackWasOpen_ = false;

    struct Entry {
        std::unique_ptr<InstrumentModel> model;
        std::set<Instrument*> holders; // instruments that may still play it
    };
    std::map<const InstrumentModel*, Entry> models_;
    const InstrumentModel* current_ = nullptr;
    std::vector<std::unique_ptr<Instrument>> instruments_; // the last is the one playing
    Instrument* playing_ = nullptr;
    std::bitset<128> keyboard_;
    std::function<void()> onRateChanged_;
};

} // namespace kymata
