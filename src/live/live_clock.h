// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clock live play stamps events and blocks with: the monotonic clock in
// nanoseconds (JACK's own clock on Linux), read without a system call.
#include <chrono>
#include <cstdint>

namespace kymata {

inline std::int64_t LiveNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace kymata
