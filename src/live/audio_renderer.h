// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a live sound output asks for its sound, block by block.
namespace kymata {

class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;
    // Called on the output's audio thread: fills left[0..frames) and
    // right[0..frames). Must allocate nothing, take no lock and make no system
    // call; frames never exceeds the output's kMaxBlockFrames.
    virtual void render(float* left, float* right, int frames) = 0;
};

} // namespace kymata
