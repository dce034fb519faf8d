// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small boards for the protocol tests: each register's answer is a function
// of how often it has been read.
#include "core/dsp/port_io.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kymata::testing {

class ScriptedBoard : public PortIo {
public:
    explicit ScriptedBoard(std::uint16_t base = 0x300) : base_(base) {
        for (int p = 9; p <= 15; ++p)
            answer[static_cast<std::size_t>(p)] = [](long) { return 0x80; };
        answer[3] = [](long) { return 15; };
        answer[4] = [](long) { return 0; };
    }

    std::uint8_t in(std::uint16_t port) override {
        if (port < base_ || port > base_ + 15) return 0xFF;
        auto offset = static_cast<std::size_t>(port - base_);
        long n = ++reads[offset];
        return answer[offset] ? static_cast<std::uint8_t>(answer[offset](n)) : 0;
    }
    void out(std::uint16_t port, std::uint8_t value) override { writes.push_back({port, value}); }

    struct Write {
        std::uint16_t port;
        std::uint8_t value;
    };
    // Register offset -> value for the n-th read (1-based).
    std::array<std::function<int(long n)>, 16> answer{};
    std::array<long, 16> reads{};
    std::vector<Write> writes;

private:
    std::uint16_t base_;
};

} // namespace kymata::testing
