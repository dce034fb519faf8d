// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound output as kymata-cli loads it on demand: QtWaveDevice in a library
// of its own, so that the commands that play nothing start without Qt.
#include "core/audio/wave_device.h"

namespace kymata {

// The library's file name, found beside kymata-cli (or, installed, in its
// library folder) and its two entry points.
inline constexpr const char* kCliSoundModuleFile = "kymata-cli-sound.so";
inline constexpr const char* kCliSoundNewDevice = "KymataCliSoundNewDevice";
inline constexpr const char* kCliSoundDeleteDevice = "KymataCliSoundDeleteDevice";

// A new QtWaveDevice, and its end (made and freed on the library's side).
using CliSoundNewDevice = WaveDevice* (*)();
using CliSoundDeleteDevice = void (*)(WaveDevice*);

} // namespace kymata
