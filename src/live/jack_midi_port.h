// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JACK MIDI input, made only when a JACK server runs (it never starts one):
// a port "<name>:midi_in" whose events JACK's process thread puts into a
// MidiPortQueue.
#include "live/midi_port_queue.h"

#include <string>

namespace kymata {

class JackMidiPort {
public:
    JackMidiPort() = default;
    // Deactivates and closes the client before the queue goes.
    ~JackMidiPort();
    JackMidiPort(const JackMidiPort&) = delete;
    JackMidiPort& operator=(const JackMidiPort&) = delete;

    // False, with *error saying why, when no server runs or the port cannot be
    // made.
    bool open(const std::string& name, std::string* error);
    void close();
    bool isOpen() const { return client_ != nullptr; }
    const std::string& portName() const { return portName_; }

    MidiPortQueue& queue() { return queue_; }
    const MidiPortQueue& queue() const { return queue_; }

private:
    static int Process(unsigned frames, void* self);

    void* client_ = nullptr; // jack_client_t*
    void* port_ = nullptr;   // jack_port_t*
    std::string portName_;
    MidiPortQueue queue_;
};

} // namespace kymata
