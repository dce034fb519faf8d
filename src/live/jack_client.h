// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kymata's JACK client, made only when a JACK server runs (it never starts
// one): the MIDI input "<name>:midi_in", whose events JACK's process thread
// puts into its queue each at the time of its own frame, and, when asked, the
// audio outputs "<name>:out_left" and "<name>:out_right", rendered in the same
// process call at JACK's period and connected to the system's playback ports.
#include "live/audio_renderer.h"
#include "live/midi_input_port.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace kymata {

class JackClient final : public MidiInputPort {
public:
    JackClient() = default;
    // Deactivates and closes the client before the queue goes.
    ~JackClient() override;
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    // False, with *error saying why, when no server runs or the port cannot be
    // made.
    bool open(const std::string& name, std::string* error) override;
    void close() override;
    bool isOpen() const override { return client_ != nullptr; }
    const std::string& portName() const override { return portName_; }
    const char* system() const override { return "JACK MIDI"; }
    // False once the server went away under the open client.
    bool alive() const override { return client_ != nullptr && !shutDown_.load(); }

    // The MIDI outputs of other clients (hardware and programs).
    std::vector<MidiSource> sources() const override;
    bool connectOnly(const std::string& source, std::string* error) override;

    // Starts the audio outputs: renderer is asked for each period from now
    // on (it must outlive the client or the next closeAudio). False, with
    // *error saying why, when the client is not open or the ports cannot be
    // made.
    bool openAudio(AudioRenderer& renderer, std::string* error);
    // The outputs play silence from now on; the renderer is not called
    // after this returns.
    void closeAudio();
    bool audioOpen() const { return renderer_.load() != nullptr; }
    // The server's rate and period (0 while the client is closed).
    int sampleRate() const;
    int periodFrames() const;
    // Whether JACK runs its process thread with real-time priority.
    bool realtime() const;
    std::uint32_t xruns() const { return xruns_.load(std::memory_order_relaxed); }
    std::uint64_t framesRendered() const { return frames_.load(std::memory_order_relaxed); }
    // The audio ports' full names ("Kymata:out_left", ...).
    const std::string& leftName() const { return leftName_; }
    const std::string& rightName() const { return rightName_; }

private:
    static int Process(unsigned frames, void* self);
    static void OnShutdown(void* self);
    static int OnXrun(void* self);

    void* client_ = nullptr; // jack_client_t*
    void* port_ = nullptr;   // jack_port_t*, midi_in
    // jack_port_t*, out_left and out_right: made while the process thread
    // runs, kept until close.
    std::atomic<void*> left_{nullptr};
    std::atomic<void*> right_{nullptr};
    std::atomic<AudioRenderer*> renderer_{nullptr};
    std::atomic<bool> inProcess_{false};
    std::string portName_;
    std::string leftName_;
    std::string rightName_;
    std::atomic<bool> shutDown_{false};
    std::atomic<std::uint32_t> xruns_{0};
    std::atomic<std::uint64_t> frames_{0};
};

} // namespace kymata
