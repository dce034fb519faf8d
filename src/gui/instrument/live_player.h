// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Live play on the interface thread: the MIDI ports, the sound output and the
// audio thread's engine, the instruments and models it plays and their owner.
// A model is prepared on a worker thread and handed to the engine for the next
// notes; whatever the engine hands back is freed here, never on the audio thread.
#include "core/instrument/instrument_options.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"
#include "live/alsa_midi_port.h"
#include "live/jack_midi_port.h"
#include "live/live_audio_output.h"
#include "live/live_engine.h"

#include <QObject>
#include <QString>

#include <bitset>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QTimer;

namespace kymata {

class Instrument;
class InstrumentModel;

class LivePlayer : public QObject {
    Q_OBJECT
public:
    // The block the output asks for where the server allows: 256 frames at 48 kHz.
    static constexpr int kSampleRate = 48000;
    static constexpr int kBlockFrames = 256;

    explicit LivePlayer(QObject* parent = nullptr);
    // Stops the output and the ports first, then frees every instrument and model.
    ~LivePlayer() override;

    // Opens the MIDI ports and (with output) the sound output; each that fails
    // says why in its status. Without output nothing drives the engine: a
    // caller (a test) calls engine().render() itself at sampleRate().
    void start(bool output = true);
    double sampleRate() const { return sampleRate_; }

    // Copies the model and prepares it for play on a worker thread; when it is
    // ready it becomes the model for the next notes (modelChanged). modelPath
    // finds the input file beside the model (may be empty).
    void setModel(const Model& model, const SettingsBlock& settings, const QString& modelPath);
    // Plays nothing from now on (sounding notes ring out).
    void clearModel();
    // The model being played (null: none yet, or it could not be prepared).
    const InstrumentModel* model() const { return current_; }
    // Why the last model could not be prepared; empty when it could.
    const QString& modelError() const { return modelError_; }
    bool preparing() const { return pending_ > 0; }

    // Polyphony needs a new instrument (notes sounding now stop); the others
    // change the sounding notes too.
    void setVoices(int voices);
    void setTuning(double a4);
    void setRelease(double seconds);
    void setGainDb(double dB);
    const InstrumentOptions& options() const { return options_; }

    // The window's keyboard.
    void noteOn(int note, int velocity);
    void noteOff(int note);
    // Held at a port or on the window's keyboard.
    std::bitset<128> heldNotes() const;

    // Statuses for the window, one line each.
    QString alsaStatus() const;
    QString jackStatus() const;
    QString outputStatus() const;
    bool alsaOpen() const { return alsa_.isOpen(); }
    bool jackOpen() const { return jack_.isOpen(); }
    // Messages taken in at each port, and at both.
    std::uint32_t alsaReceived() const { return alsa_.queue().received(); }
    std::uint32_t jackReceived() const { return jack_.queue().received(); }
    std::uint32_t midiReceived() const;

    // The ports' queues, as their input threads fill them.
    MidiPortQueue& alsaQueue() { return alsa_.queue(); }
    MidiPortQueue& jackQueue() { return jack_.queue(); }
    LiveEngine& engine() { return engine_; }
    const LiveEngine& engine() const { return engine_; }
    const LiveAudioOutput& output() const { return output_; }
    // Frees what the audio thread handed back (a timer calls it; so may tests).
    void reclaim();
    // Models alive now, the one being played included.
    int modelsAlive() const { return static_cast<int>(models_.size()); }

signals:
    // A prepared model is in place, or preparing one failed (modelError()).
    void modelChanged();

private:
    void install(std::unique_ptr<InstrumentModel> model, int generation, const QString& error);
    void hand(const InstrumentModel* model);
    void release(const InstrumentModel* model, Instrument* holder);
    void freeIfUnused(const InstrumentModel* model);
    void replaceInstrument();

    InstrumentOptions options_;
    double sampleRate_ = kSampleRate;
    AlsaMidiPort alsa_;
    JackMidiPort jack_;
    std::string alsaError_;
    std::string jackError_;
    std::string outputError_;
    LiveEngine engine_;
    LiveAudioOutput output_;
    bool started_ = false;

    struct Entry {
        std::unique_ptr<InstrumentModel> model;
        std::set<Instrument*> holders; // instruments that may still play it
    };
    std::map<const InstrumentModel*, Entry> models_;
    const InstrumentModel* current_ = nullptr;
    std::vector<std::unique_ptr<Instrument>> instruments_; // the last is the one playing
    Instrument* playing_ = nullptr;
    // The last model given, kept to prepare it afresh when the tuning changes.
    std::shared_ptr<const Model> lastModel_;
    std::shared_ptr<const SettingsBlock> lastSettings_;
    QString lastPath_;
    int generation_ = 0;
    int pending_ = 0;
    QString modelError_;
    std::bitset<128> keyboard_;
    QTimer* reclaimTimer_ = nullptr;
};

} // namespace kymata
