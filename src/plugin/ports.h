// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plugin's port indices: four fixed ports, then one control port for each
// entry of the instrument's parameter table, in the table's order. kymata.ttl
// is written from the same table at build time, so the two always agree.
#include "core/instrument/instrument_parameters.h"

#include <cstdint>

namespace kymata::plugin {

enum FixedPort : std::uint32_t {
    kPortControl = 0,
    kPortNotify = 1,
    kPortOutLeft = 2,
    kPortOutRight = 3,
    kFirstParameterPort = 4,
};

// Room for the table's parameters (the plugin refuses to start with more).
inline constexpr std::uint32_t kMaxParameterPorts = 32;

constexpr std::uint32_t PortOf(InstrumentParameter p) {
    return kFirstParameterPort + static_cast<std::uint32_t>(p);
}

} // namespace kymata::plugin
