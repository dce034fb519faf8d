// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// No board: every port reads as an empty ISA bus (all bits set), so the
// signature never answers, and writes go nowhere.
#include "core/dsp/port_io.h"

namespace kymata {

class NullBoard final : public PortIo {
public:
    std::uint8_t in(std::uint16_t) override { return 0xFF; }
    void out(std::uint16_t, std::uint8_t) override {}
};

} // namespace kymata
