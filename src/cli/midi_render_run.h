// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kymata-cli render MODEL OUT.wav --midi SONG.mid: the model played as an
// instrument through a MIDI song.
#include "cli/wave_file_writer.h"

#include <functional>
#include <optional>
#include <string>

namespace kymata::cli {

struct MidiRenderArgs {
    std::string model;
    std::string out;
    std::string midi;
    std::optional<int> rate; // the model's own when absent
    bool noInput = false;
    int voices = 8;
    std::optional<int> root; // from the fundamental when absent
    double tuning = 440.0;
    double gain = 0.0; // dB
    bool mpe = false;
    int velocityCurve = 1;
    WaveBits bits = WaveBits::k16;
};

// Returns the exit status; reasons go to stderr, and nothing is written unless
// the model, the song and the render all work. stopRequested is asked between
// blocks: true stops the render (Ctrl-C) and leaves nothing behind. An OUT that
// is the model, the song or the input file throws CLI::ValidationError.
int RunMidiRender(const MidiRenderArgs& args, const std::function<bool()>& stopRequested);

} // namespace kymata::cli
