// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message box for a playback result.
#include "core/audio/wav_header.h"

class QWidget;

namespace kymata {

// If code is not 0, shows its message in a box owned by window (may be null) with the
// caption "Play File" and the stop icon, and waits for it to be closed. Returns code.
PlayResult ShowPlayError(QWidget* window, PlayResult code);

} // namespace kymata
