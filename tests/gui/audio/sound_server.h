// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the tests have a sound server to play into (scripts/test starts one).
#include <QAudioDevice>
#include <QMediaDevices>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#define KYMATA_REQUIRE_SOUND_SERVER()                                                              \
    do {                                                                                           \
        const char* flag = std::getenv("KYMATA_SOUND_SERVER");                                     \
        if (!flag || std::strcmp(flag, "1") != 0)                                                  \
            GTEST_SKIP() << "no sound server: KYMATA_SOUND_SERVER is not 1 (scripts/test "         \
                            "starts a PulseAudio null sink)";                                      \
        /* Our own server runs, so a missing output is a fault; CI must not pass on it. */         \
        const char* ci = std::getenv("CI");                                                        \
        if (QMediaDevices::audioOutputs().isEmpty() && ci && std::strcmp(ci, "true") == 0)         \
            GTEST_FAIL() << "the sound server runs but Qt sees no audio output";                   \
        if (QMediaDevices::audioOutputs().isEmpty())                                               \
            GTEST_SKIP() << "the sound server answers with no audio output";                       \
    } while (false)
