// SPDX-License-Identifier: GPL-3.0-or-later
// The entry points of kymata-cli-sound.so (see cli_sound_module.h).
#include "audio_qt/cli_sound_module.h"
#include "audio_qt/qt_wave_device.h"

extern "C" {

__attribute__((visibility("default"))) kymata::WaveDevice* KymataCliSoundNewDevice() {
    return new kymata::QtWaveDevice();
}

__attribute__((visibility("default"))) void KymataCliSoundDeleteDevice(kymata::WaveDevice* device) {
    delete device;
}

} // extern "C"
