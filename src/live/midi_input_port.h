// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A MIDI input of one MIDI system (the ALSA sequencer, JACK MIDI): a port other
// programs and keyboards connect to, whose thread puts each message, stamped
// with the time it was played, into the port's queue for the audio thread.
#include "live/midi_port_queue.h"

#include <string>
#include <vector>

namespace kymata {

// Another program's or a device's MIDI output that can feed a port.
struct MidiSource {
    std::string id;   // the system's address of it ("20:0", "system:midi_capture_1")
    std::string name; // what a user reads ("USB Keyboard: MIDI 1")
    bool operator==(const MidiSource&) const = default;
};

class MidiInputPort {
public:
    virtual ~MidiInputPort() = default;

    // Makes the port, called name (its client too). False, with *error saying
    // why, when the system is not there or refuses.
    virtual bool open(const std::string& name, std::string* error) = 0;
    // Closes the port; its thread has stopped when this returns.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The port as other programs list it ("client:port").
    virtual const std::string& portName() const = 0;
    // The system's name for a status line ("ALSA sequencer", "JACK MIDI").
    virtual const char* system() const = 0;
    // False once the system went away under an open port (a JACK server that
    // stopped); the port must be opened afresh.
    virtual bool alive() const { return isOpen(); }

    // The sources that could feed the port now.
    virtual std::vector<MidiSource> sources() const = 0;
    // Connects the port to the source with this id alone, to every device
    // ("": the hardware, beside what connected itself) or to none
    // (kNoSource), and lets go of the others. False, with *error saying why,
    // when the one chosen is not there or cannot be connected.
    virtual bool connectOnly(const std::string& source, std::string* error) = 0;
    static constexpr const char* kNoSource = "-";

    MidiPortQueue& queue() { return queue_; }
    const MidiPortQueue& queue() const { return queue_; }

protected:
    MidiPortQueue queue_;
};

} // namespace kymata
