// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated board's sound through the live output (the sound server's
// own audio thread), through the private null-sink sound server that the
// test script starts.
#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_loader.h"
#include "core/dsp/dsp_program_image.h"
#include "core/dsp/emulated_board.h"
#include "gui/dsp/dsp_audio_output.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace kymata {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

TEST(DspAudio, PlaysTheRunningModelAndKeepsTakingDownloads) {
    if (qEnvironmentVariable("KYMATA_SOUND_SERVER") != "1") GTEST_SKIP() << "no sound server";
    EmulatedBoard board;
    DspHost host(board);
    host.setWait(nullptr);
    host.findBoard();
    ASSERT_TRUE(LoadDspWords(host, KymataProgramImage()));
    Model model;
    model.masses.insert(NewMass(0, 0, true));
    Mass m = NewMass(20, 0, false);
    m.z0 = 100.0;
    model.masses.insert(m);
    model.links.insert(NewLink(0, 1, DefaultCurve()));
    SettingsBlock settings;
    settings.outputLeft = settings.outputRight = 1;
    DspRealtime& dsp = board.dsp().realtime();
    {
        DspAudioOutput out(dsp);
        out.start();
        ASSERT_TRUE(WaitFor([&] { return out.playing(); }, 3000));
        // An idle null sink may finish a long sleep before it asks again.
        ASSERT_TRUE(WaitFor([&] { return dsp.framesProcessed() > 4800; }, 20000));
        // The interface thread goes on downloading while the sound plays.
        for (int i = 0; i < 20; ++i) {
            DownloadModel(host, model, settings);
            long long before = dsp.framesProcessed();
            ASSERT_TRUE(WaitFor([&] { return dsp.framesProcessed() > before; }, 10000)) << i;
        }
        EXPECT_EQ(board.dsp().modelsReceived(), 20);
    }
    // The thread has gone: nothing renders any more.
    long long after = dsp.framesProcessed();
    QThread::msleep(50);
    EXPECT_EQ(dsp.framesProcessed(), after);
}

} // namespace
} // namespace kymata
