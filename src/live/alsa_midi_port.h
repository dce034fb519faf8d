// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ALSA sequencer input: a port other programs and keyboards connect to
// (through RtMidi), feeding a MidiPortQueue from RtMidi's input thread.
#include "live/midi_port_queue.h"

#include <memory>
#include <string>

class RtMidiIn;

namespace kymata {

class AlsaMidiPort {
public:
    AlsaMidiPort();
    // Closes the port (and joins RtMidi's thread) before the queue goes.
    ~AlsaMidiPort();
    AlsaMidiPort(const AlsaMidiPort&) = delete;
    AlsaMidiPort& operator=(const AlsaMidiPort&) = delete;

    // Creates the client and a port, both called name. False, with *error
    // saying why, when there is no sequencer (no /dev/snd/seq on a machine
    // without sound hardware) or the port cannot be made.
    bool open(const std::string& name, std::string* error);
    void close();
    bool isOpen() const { return in_ != nullptr; }
    // "client:port" as other programs list it.
    const std::string& portName() const { return portName_; }

    MidiPortQueue& queue() { return queue_; }
    const MidiPortQueue& queue() const { return queue_; }

private:
    std::unique_ptr<RtMidiIn> in_;
    std::string portName_;
    MidiPortQueue queue_;
};

} // namespace kymata
