// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_qt/qt_wave_device_play.h"

#include "audio_qt/qt_wave_device.h"
#include "core/audio/wave_player.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace kymata {

namespace {

struct Playing {
    const QtWaveDevice* device = nullptr;
    std::string path;
    double bytesPerSecond = 0.0;
};

// One record for the whole program; a null device means that no playback position is available.
Playing& Current() {
    static Playing playing;
    return playing;
}

} // namespace

void ProcessEventsWhilePlaying() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(1);
}

PlayResult PlayWaveFile(const std::string& path) {
    // A second call from inside the event dispatch is refused before any device is made.
    if (SoundPlaying()) return kPlayBusy;
    QtWaveDevice device;
    WaveHeader header;
    Playing& current = Current();
    // Only a readable header with a nonzero byte rate is published, which keeps the division in
    // CurrentPlayback off zero. The player is called either way and its result returned.
    if (ReadWaveHeader(path, header) == kPlayOk && header.avgBytesPerSec() > 0)
        current = {&device, path, double(header.avgBytesPerSec())};
    const PlayResult result = PlayWaveFile(path, device, ProcessEventsWhilePlaying);
    // Cleared while device still exists, since current holds a bare pointer to this local.
    current = {};
    return result;
}

bool CurrentPlayback(std::string* path, double* seconds) {
    const Playing& current = Current();
    if (!current.device) return false;
    if (path) *path = current.path;
    // At 44100 bytes per second, 88200 consumed bytes give 2.0 seconds.
    if (seconds) *seconds = double(current.device->dataBytesConsumed()) / current.bytesPerSecond;
    return true;
}

} // namespace kymata
