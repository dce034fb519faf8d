// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Application-wide state that every window reads: the DSP-present flag, the
// open-editor count, the busy-rendering flag and the board backend chosen on
// the command line. One user-interface thread touches these; no locks. The
// sound-playing flag is the player's own (audio/wave_player.h).
#include "core/dsp/port_backend.h"

namespace kymata {

// Which board backend the DSP layer uses ("--dsp=" or KYMATA_DSP).
using DspBackend = PortBackend;

struct AppState {
    // Gates every DSP operation; set by a successful DSP Reset.
    bool dspPresent = false;
    // Editor windows alive; the frame's document menu group follows it.
    int openEditorCount = 0;
    // One render to RAM or disk at a time, playback included.
    bool busyRendering = false;
    DspBackend dspBackend = PortBackend::Emulated;
};

// The one instance.
AppState& App();

inline bool DspPresent() {
    return App().dspPresent;
}
inline void SetDspPresent(bool present) {
    App().dspPresent = present;
}

} // namespace kymata
