// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_qt/exit_after_sound.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Test discovery runs the program without CTest's environment; the message boxes
    // never need a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    // These tests play sound: end as the programs do.
    kymata::ExitAfterSound(status);
}
