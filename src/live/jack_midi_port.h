// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JACK MIDI input, made only when a JACK server runs (it never starts one):
// a port "<name>:midi_in" whose events JACK's process thread puts into its
// queue, each at the time of its own frame.
#include "live/midi_input_port.h"

#include <atomic>

#include <string>

namespace kymata {

class JackMidiPort final : public MidiInputPort {
public:
    JackMidiPort() = default;
    // Deactivates and closes the client before the queue goes.
    ~JackMidiPort() override;
    JackMidiPort(const JackMidiPort&) = delete;
    JackMidiPort& operator=(const JackMidiPort&) = delete;

    // False, with *error saying why, when no server runs or the port cannot be
    // made.
    bool open(const std::string& name, std::string* error) override;
    void close() override;
    bool isOpen() const override { return client_ != nullptr; }
    const std::string& portName() const override { return portName_; }
    const char* system() const override { return "JACK MIDI"; }
    bool alive() const override { return client_ != nullptr && !shutDown_.load(); }

private:
    static int Process(unsigned frames, void* self);
    static void OnShutdown(void* self);

    void* client_ = nullptr; // jack_client_t*
    void* port_ = nullptr;   // jack_port_t*
    std::string portName_;
    std::atomic<bool> shutDown_{false};
};

} // namespace kymata
