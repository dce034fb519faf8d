// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/fader_panel.h"

#include "gui/editor/fader.h"

namespace kymata {

// Places two faders side by side below the caption and forwards their changed signals as
// faderMoved, so a listener connects to the panel alone.
FaderPanel::FaderPanel(QWidget* parent)
    : FloatingPanel(parent, kHome, QSize(kWidth, kClientHeight), QStringLiteral("Accelerators")) {
    setObjectName(QStringLiteral("FaderPanel"));
    faders_[0] = new Fader(this, 1, kFader1Parameter);
    faders_[1] = new Fader(this, 2, kFader2Parameter);
    faders_[0]->move(4, 5 + kCaptionHeight);
    // Fader 1 covers x 4 to 39, which leaves a gap of 4 pixels.
    faders_[1]->move(44, 5 + kCaptionHeight);
    for (Fader* fader : faders_)
        connect(fader, &Fader::changed, this, &FaderPanel::faderMoved);
}

// Numbers start at 1, the array at 0.
Fader* FaderPanel::fader(int number) const {
    return number == 1 || number == 2 ? faders_[number - 1] : nullptr;
}

double FaderPanel::faderValue(int number) const {
    const Fader* f = fader(number);
    return f ? f->value() : 0.0;
}

} // namespace kymata
