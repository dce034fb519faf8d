#include "audio_qt/qt_wave_device_play.h"

#include "core/audio/wave_player.h"
#include "audio_qt/qt_wave_device.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace kymata {

void ProcessEventsWhilePlaying() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(1);
}

int PlayWaveFile(const std::string& path) {
    // A second call from inside the event dispatch is refused before any device is made.
    if (SoundPlaying()) return kPlayBusy;
    QtWaveDevice device;
    return PlayWaveFile(path, device, ProcessEventsWhilePlaying);
}

} // namespace kymata
