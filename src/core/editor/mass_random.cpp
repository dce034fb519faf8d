// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/mass_random.h"

namespace kymata {

int MassRandom::draw(int bound) {
    if (bound <= 1) return 0;
    // Rejection keeps every value equally likely.
    const auto range = static_cast<std::uint64_t>(std::mt19937::max()) + 1;
    const std::uint64_t b = static_cast<std::uint64_t>(bound);
    // The largest multiple of b within range. For bound 10, range is 4294967296 and limit
    // 4294967290, so the top six values are drawn again instead of favouring remainders 0 to 5.
    const std::uint64_t limit = range - range % b;
    std::uint64_t v = 0;
    do {
        v = engine_();
    } while (v >= limit);
    return static_cast<int>(v % b);
}

MassRandom& MassRandom::shared() {
    static MassRandom shared;
    return shared;
}

} // namespace kymata
