// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A port layer that records what the host does to the board: host commands,
// the 24-bit words completed by a write to the low data register, the start
// and reset writes, and how often each register was read. It passes every
// access on to an inner board when it has one, else answers like a board that
// is always ready (status bit 1 set, signature present, reset done).
#include "core/dsp/port_io.h"
#include "core/dsp/port_write_decoder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kymata {

class RecordingPort final : public PortIo {
public:
    // inner may be null; it must outlive the recorder. base: where the board
    // sits (accesses elsewhere are passed on but not recorded).
    explicit RecordingPort(PortIo* inner = nullptr, std::uint16_t base = dspport::kFirstBase);

    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;

    void setBase(std::uint16_t base) { base_ = base; }
    const std::vector<PortEvent>& events() const { return events_; }
    // Only the words, in order.
    std::vector<std::uint32_t> words() const;
    // Reads of register offset 0..15 since construction or clear().
    long reads(int offset) const { return reads_[static_cast<std::size_t>(offset & 15)]; }
    void clear();
    // Called for every event as it happens. While a listener is set the events
    // are handed to it and not kept, so a long stream takes no memory.
    void setListener(std::function<void(const PortEvent&)> listener) {
        listener_ = std::move(listener);
    }

private:
    void record(PortEvent event);

    PortIo* inner_;
    std::uint16_t base_;
    PortWriteDecoder decoder_;
    std::vector<PortEvent> events_;
    std::array<long, 16> reads_{};
    std::function<void(const PortEvent&)> listener_;
};

} // namespace kymata
