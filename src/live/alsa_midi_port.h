// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ALSA sequencer input: a port other programs and keyboards connect to
// (through RtMidi), feeding its queue from RtMidi's input thread. Each message
// keeps the time the sequencer stamped it with.
#include "live/midi_input_port.h"

#include <memory>
#include <string>

class RtMidiIn;

namespace kymata {

class AlsaMidiPort final : public MidiInputPort {
public:
    AlsaMidiPort();
    // Closes the port (and joins RtMidi's thread) before the queue goes.
    ~AlsaMidiPort() override;
    AlsaMidiPort(const AlsaMidiPort&) = delete;
    AlsaMidiPort& operator=(const AlsaMidiPort&) = delete;

    // Creates the client and a port, both called name. False, with *error
    // saying why, when there is no sequencer (no /dev/snd/seq on a machine
    // without sound hardware) or the port cannot be made.
    bool open(const std::string& name, std::string* error) override;
    void close() override;
    bool isOpen() const override { return in_ != nullptr; }
    const std::string& portName() const override { return portName_; }
    const char* system() const override { return "ALSA sequencer"; }
    std::vector<MidiSource> sources() const override;
    bool connectOnly(const std::string& source, std::string* error) override;

    // RtMidi's thread: one message, delta seconds after the one before it
    // by the sequencer's stamps.
    void take(double delta, const std::uint8_t* bytes, std::size_t size);

private:
    std::unique_ptr<RtMidiIn> in_;
    std::string portName_;
    // The port's sequencer address, found once it is made (-1: unknown).
    int seqClient_ = -1;
    int seqPort_ = -1;
    // The sequencer's time of the last message (the sum of the deltas) and
    // how far the live clock is ahead of it: the least seen, since a message
    // never arrives before it was played (RtMidi's thread's).
    double stampSeconds_ = 0.0;
    bool anchored_ = false;
    std::int64_t offsetNs_ = 0;
};

} // namespace kymata
