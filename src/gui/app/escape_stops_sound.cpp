// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/escape_stops_sound.h"

#include "core/audio/wave_player.h"
#include "gui/editor/editor_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>

namespace kymata {

// Filters the events of the whole application and turns a plain Escape in the frame into a stop
// command. The key is swallowed only if something was actually stopped; otherwise it travels on to
// its widget.
EscapeStopsSound::EscapeStopsSound(QMainWindow& frame) : QObject(&frame), frame_(frame) {
    qApp->installEventFilter(this);
}

EscapeStopsSound::~EscapeStopsSound() {
    qApp->removeEventFilter(this);
}

bool EscapeStopsSound::stopSound() {
    if (SoundPlaying()) {
        StopPlaying();
        return true;
    }
    // Reached only when no rendered sound plays, so one Escape stops one source and a second press
    // is needed for the board.
    if (EditorWindow* runner = EditorWindow::dspRunner()) {
        runner->stopDsp();
        return true;
    }
    return false;
}

bool EscapeStopsSound::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
    // A dialog's Escape is the dialog's; other top-level windows keep theirs.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || QApplication::activeModalWidget() || widget->window() != &frame_) return false;
    return stopSound();
}

} // namespace kymata
