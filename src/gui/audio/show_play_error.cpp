// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/audio/show_play_error.h"

#include "core/audio/wave_player.h"

#include <QMessageBox>
#include <QString>

namespace kymata {

// Reports a failed playback in a modal box and passes the code through, so a caller can wrap a
// play call in it.
PlayResult ShowPlayError(QWidget* window, PlayResult code) {
    if (code != kPlayOk)
        QMessageBox::critical(window, QStringLiteral("Play File"),
                              QString::fromUtf8(PlayResultMessage(code)));
    return code;
}

} // namespace kymata
