// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/recording_port.h"

namespace kymata {

using namespace dspport;

// Stands between the host code and an optional inner board: reads are counted, and writes inside
// the sixteen-port window go through the decoder, whose events reach either the listener or the
// stored list.
RecordingPort::RecordingPort(PortIo* inner, std::uint16_t base) : inner_(inner), base_(base) {}

std::uint8_t RecordingPort::in(std::uint16_t port) {
    bool ours = port >= base_ && port <= base_ + 15;
    if (ours) ++reads_[static_cast<std::size_t>(port - base_)];
    if (inner_) return inner_->in(port);
    if (!ours) return 0xFF;
    switch (port - base_) {
    case kStatus:
        return kStatusReady;
    case kVector:
        return 15;
    case kAux:
        return 0;
    case kReset:
        return 0x80 | kResetReady;
    default:
        // Offsets 10 to 15 answer 0x80, the bit offset 9 also sets; the offsets not named above
        // read as 0.
        return port - base_ > kReset ? 0x80 : 0;
    }
}

// The event is recorded before the write is passed on, so a listener runs before the inner board
// sees the byte.
void RecordingPort::out(std::uint16_t port, std::uint8_t value) {
    if (port >= base_ && port <= base_ + 15)
        if (const auto event = decoder_.decode(static_cast<std::uint16_t>(port - base_), value))
            record(*event);
    if (inner_) inner_->out(port, value);
}

void RecordingPort::record(PortEvent event) {
    if (listener_)
        listener_(event);
    else
        events_.push_back(event);
}

std::vector<std::uint32_t> RecordingPort::words() const {
    std::vector<std::uint32_t> w;
    for (const PortEvent& e : events_)
        if (e.kind == PortEvent::Word) w.push_back(e.value);
    return w;
}

void RecordingPort::clear() {
    events_.clear();
    reads_.fill(0);
}

} // namespace kymata
