// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A MIDI song played through a fresh instrument, offline: every event at its
// own sample frame, then the release and a tail until the voices are quiet.
// No normalisation: the song is as loud as the instrument plays it live.
#include "core/instrument/instrument_model.h"
#include "core/instrument/instrument_options.h"
#include "core/instrument/midi_file.h"

#include <cstdint>
#include <functional>

namespace kymata {

// Longest tail after the last event and the release, seconds.
inline constexpr double kMidiTailSeconds = 10.0;

struct MidiRenderReport {
    std::int64_t frames = 0;        // rendered
    std::int64_t limitedFrames = 0; // whose mix went past full scale
    double peak = 0.0;              // of the mix, before the soft clip
    int silencedVoices = 0;         // faded out for leaving full scale
};

// Receives each rendered block (left, right, frames); false stops the render.
using MidiSink = std::function<bool(const float* left, const float* right, int frames)>;

// Plays song on model (at the model's sample rate) with options; the block
// sizes handed to sink say nothing about the samples, which depend only on the
// events and their frames (MidiFrame).
MidiRenderReport RenderMidi(const InstrumentModel& model, const MidiFile& song,
                            const InstrumentOptions& options, const MidiSink& sink);

} // namespace kymata
