// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a live sound output asks for its sound, block by block.
#include <cstdint>

namespace kymata {

class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;
    // Called on the output's audio thread: fills left[0..frames) and
    // right[0..frames). timeNs is when the output asked for the block, on the
    // live clock (live_clock.h); an output that knows when its period began
    // (JACK) passes that. Must allocate nothing, take no lock and make no
    // system call; frames never exceeds the output's kMaxBlockFrames.
    virtual void render(float* left, float* right, int frames, std::int64_t timeNs) = 0;
};

} // namespace kymata
