// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Live play on the interface thread: a LiveSession (the MIDI ports, the sound
// output and the audio thread's engine, the instruments and models it plays)
// with what Qt adds: a model is prepared on a worker thread and handed to the
// engine for the next notes; a timer frees whatever the engine hands back and
// looks for a JACK server that came or went.
#include "core/instrument/instrument_options.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"
#include "live/live_session.h"

#include <QObject>
#include <QString>

#include <bitset>
#include <memory>

class QTimer;

namespace kymata {

class InstrumentModel;

class LivePlayer : public QObject {
    Q_OBJECT
public:
    // The block the output asks for where the server allows: 256 frames at 48 kHz.
    static constexpr int kSampleRate = LiveSession::kSampleRate;
    static constexpr int kBlockFrames = LiveSession::kBlockFrames;

    explicit LivePlayer(QObject* parent = nullptr);
    // Stops the output and the ports first, then frees every instrument and model.
    ~LivePlayer() override;

    // Opens the MIDI ports and (with output) the sound output; each that fails
    // says why in its status. Without output nothing drives the engine: a
    // caller (a test) calls engine().render() itself at sampleRate().
    void start(bool output = true);
    double sampleRate() const { return session_.sampleRate(); }

    // Copies the model and prepares it for play on a worker thread; when it is
    // ready it becomes the model for the next notes (modelChanged). modelPath
    // finds the input file beside the model (may be empty).
    void setModel(const Model& model, const SettingsBlock& settings, const QString& modelPath);
    // Plays nothing from now on (sounding notes ring out).
    void clearModel();
    // The model being played (null: none yet, or it could not be prepared).
    const InstrumentModel* model() const { return session_.model(); }
    // Why the last model could not be prepared; empty when it could.
    const QString& modelError() const { return modelError_; }
    bool preparing() const { return pending_ > 0; }

    // Sounding notes ring on through a change of polyphony; the others
    // change the sounding notes too.
    void setVoices(int voices);
    void setTuning(double a4);
    void setRelease(double seconds);
    void setGainDb(double dB);
    // Any other parameter of the instrument's table (MPE, velocity curve, ...).
    void setParameter(InstrumentParameter parameter, double value) {
        session_.setParameter(parameter, value);
    }
    const InstrumentOptions& options() const { return session_.options(); }
    // The sound server's block (JACK keeps its own period).
    void setBlockFrames(int frames) { session_.setBlockFrames(frames); }
    void setOutput(LiveSession::Output output) { session_.setOutput(output); }
    // MIDI of one channel (0..15) only, or of every channel (-1).
    void setChannel(int channel) { session_.setChannel(channel); }

    // The window's keyboard.
    void noteOn(int note, int velocity);
    void noteOff(int note);
    // Held at a port or on the window's keyboard.
    std::bitset<128> heldNotes() const { return session_.heldNotes(); }

    // Statuses for the window, one line each.
    QString alsaStatus() const;
    QString jackStatus() const { return QString::fromStdString(session_.jackStatus()); }
    QString outputStatus() const { return QString::fromStdString(session_.outputStatus()); }
    QString priorityStatus() const { return QString::fromStdString(session_.priorityStatus()); }
    bool alsaOpen() const { return session_.alsa().isOpen(); }
    bool jackOpen() const { return session_.jack().alive(); }
    // Messages taken in at each port, and at both.
    std::uint32_t alsaReceived() const { return session_.alsa().queue().received(); }
    std::uint32_t jackReceived() const { return session_.jack().queue().received(); }
    std::uint32_t midiReceived() const { return alsaReceived() + jackReceived(); }

    // The ports' queues, as their input threads fill them.
    MidiPortQueue& alsaQueue() { return session_.alsa().queue(); }
    MidiPortQueue& jackQueue() { return session_.jack().queue(); }
    LiveEngine& engine() { return session_.engine(); }
    const LiveEngine& engine() const { return session_.engine(); }
    LiveSession& session() { return session_; }
    const LiveSession& session() const { return session_; }
    const LiveAudioOutput& output() const { return session_.soundServer(); }
    // Frees what the audio thread handed back (a timer calls it; so may tests).
    void reclaim() { session_.reclaim(); }
    // Models alive now, the one being played included.
    int modelsAlive() const { return session_.modelsAlive(); }

signals:
    // A prepared model is in place, or preparing one failed (modelError()).
    void modelChanged();
    // A JACK server came or went: the statuses changed.
    void portsChanged();

private:
    void install(std::unique_ptr<InstrumentModel> model, int generation, const QString& error);
    void prepareAgain();

    LiveSession session_;
    // The last model given, kept to prepare it afresh when the tuning or the
    // rate changes.
    std::shared_ptr<const Model> lastModel_;
    std::shared_ptr<const SettingsBlock> lastSettings_;
    QString lastPath_;
    int generation_ = 0;
    int pending_ = 0;
    QString modelError_;
    QTimer* reclaimTimer_ = nullptr;
    QTimer* watchTimer_ = nullptr;
};

} // namespace kymata
