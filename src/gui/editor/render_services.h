// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outside services the editor's render and DSP commands call: the player
// for the rendered sound and the AD/DA converter dialog. The program uses the
// real ones; tests and the DSP layer put theirs in place.
#include "core/audio/wav_header.h"
#include "core/model/settings_block.h"

#include <functional>
#include <string>

class QWidget;

namespace kymata {

// Plays a WAV file to the end and returns the player's result code (0..6).
using RenderPlayer = std::function<PlayResult(const std::string& path)>;
// Replaces the player; an empty one restores the system's sound output.
// Returns the previous player.
RenderPlayer SetRenderPlayer(RenderPlayer player);
// Plays path with the current player.
PlayResult PlayRenderedFile(const std::string& path);

// Runs the AD/DA dialog (DIA_WANDLER) on settings, which it edits in place
// (and may send to the DSP as they change); true on OK.
using ConverterDialogRunner = std::function<bool(QWidget* parent, ConverterSettings& settings)>;
// Installs the dialog (the DSP layer does so at start-up); without one the
// command behaves as if the dialog was cancelled. Returns the previous one.
ConverterDialogRunner SetConverterDialogRunner(ConverterDialogRunner dialog);
// Runs the installed dialog; false when none is installed.
bool RunConverterDialog(QWidget* parent, ConverterSettings& settings);

// Makes the emulated board heard or silent (see DspRealtime::setAudible):
// heard only while a document plays on it. The DSP layer installs it; without
// one (tests, a real board, whose sound is its own) nothing happens.
using DspSoundSwitch = std::function<void(bool audible)>;
DspSoundSwitch SetDspSoundSwitch(DspSoundSwitch soundSwitch);
void SwitchDspSound(bool audible);

} // namespace kymata
