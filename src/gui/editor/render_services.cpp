// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/render_services.h"

#include "audio_qt/qt_wave_device_play.h"

#include <utility>

namespace kymata {

namespace {

// Holds three replaceable callbacks in function-local statics, made on first use, and sends the
// editor's calls through them. The accessors return references, so a Set function swaps the stored
// callback in place and hands back the old one, which the caller can install again later. An empty
// callback is valid: playing then falls back to PlayWaveFile, the dialog reports false and the
// sound switch does nothing.
RenderPlayer& Player() {
    static RenderPlayer player;
    return player;
}

ConverterDialogRunner& Dialog() {
    static ConverterDialogRunner dialog;
    return dialog;
}

DspSoundSwitch& SoundSwitch() {
    static DspSoundSwitch soundSwitch;
    return soundSwitch;
}

} // namespace

RenderPlayer SetRenderPlayer(RenderPlayer player) {
    return std::exchange(Player(), std::move(player));
}

PlayResult PlayRenderedFile(const std::string& path) {
    if (Player()) return Player()(path);
    return PlayWaveFile(path);
}

ConverterDialogRunner SetConverterDialogRunner(ConverterDialogRunner dialog) {
    return std::exchange(Dialog(), std::move(dialog));
}

bool RunConverterDialog(QWidget* parent, ConverterSettings& settings) {
    return Dialog() ? Dialog()(parent, settings) : false;
}

DspSoundSwitch SetDspSoundSwitch(DspSoundSwitch soundSwitch) {
    return std::exchange(SoundSwitch(), std::move(soundSwitch));
}

void SwitchDspSound(bool audible) {
    if (SoundSwitch()) SoundSwitch()(audible);
}

} // namespace kymata
