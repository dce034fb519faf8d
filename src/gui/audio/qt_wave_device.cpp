#include "gui/audio/qt_wave_device.h"
