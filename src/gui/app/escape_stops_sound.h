// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Escape stops what sounds, from any window of the frame: a rendered sound
// playing (after Return or a Sound window's Play), else the document playing
// on the DSP board. While nothing sounds, Escape goes where it always went.
#include <QObject>

class QMainWindow;

namespace kymata {

class EscapeStopsSound : public QObject {
    Q_OBJECT
public:
    // Watches the whole application for the frame's windows; lives as its child.
    explicit EscapeStopsSound(QMainWindow& frame);
    ~EscapeStopsSound() override;

    // Stops the sound that plays; false when nothing sounded.
    static bool stopSound();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMainWindow& frame_;
};

} // namespace kymata
