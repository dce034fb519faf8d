// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pseudo-random numbers of Random Mass. Never seeded from the clock: every
// run of the program draws the same sequence, so a result can be repeated.
#include <cstdint>
#include <random>

namespace kymata {

class MassRandom {
public:
    explicit MassRandom(std::uint32_t seed = 5489u) : engine_(seed) {}

    // A whole number drawn uniformly from 0 to bound - 1; 0 when bound <= 1.
    int draw(int bound);

    // The program's one generator, used by every document in turn.
    static MassRandom& shared();

private:
    std::mt19937 engine_; // its sequence is fixed by the C++ standard
};

} // namespace kymata
