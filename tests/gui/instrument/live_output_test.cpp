// SPDX-License-Identifier: GPL-3.0-or-later
// Live play through the real sound server (a null sink under scripts/test):
// the server asks for blocks, the engine renders them, a note from the
// keyboard is heard, and the window shows the latency reached.
#include "core/instrument/instrument_model.h"
#include "gui/instrument/instrument_window.h"
#include "gui/instrument/live_player.h"
#include "tests/gui/audio/sound_server.h"
#include "tests/gui/instrument/live_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace kymata {
namespace {

using namespace testing;

class LiveOutputTest : public LiveTest {};

TEST_F(LiveOutputTest, TheServerPullsBlocksAndANoteSounds) {
    KYMATA_REQUIRE_SOUND_SERVER();
    AddTwoMassString();
    InstrumentWindow window(true);
    // The sound server's stream, even where a JACK server runs.
    window.player().setOutput(LiveSession::Output::kSoundServer);
    QSignalSpy ready(&window.player(), &LivePlayer::modelChanged);
    window.follow(doc);
    ASSERT_TRUE(ready.wait(20000));
    const LiveAudioOutput& out = window.player().output();
    ASSERT_TRUE(out.isOpen()) << window.player().outputStatus().toStdString();
    EXPECT_EQ(out.sampleRate(), LivePlayer::kSampleRate);
    EXPECT_GT(out.blockFrames(), 0);
    // The status names the block the server granted.
    EXPECT_TRUE(window.player().outputStatus().startsWith(
        QStringLiteral("48000 Hz, blocks of %1 frames").arg(out.blockFrames())))
        << window.player().outputStatus().toStdString();

    const int root = window.player().model()->rootNote();
    window.player().noteOn(root, 100);
    // The audio thread plays it with the next block. An idle null sink may first
    // finish the long sleep it began before the stream came, and a machine busy
    // with other tests may be slow to run the server at all: wait for what must
    // happen, generously, rather than for a fixed time.
    const auto waitFor = [](const auto& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000)
            QTest::qWait(5);
        return done();
    };
    EXPECT_TRUE(waitFor([&] { return window.player().engine().notesPlayed() != 0; }));
    EXPECT_EQ(window.player().engine().notesPlayed(), 1u);
    EXPECT_TRUE(waitFor([&] {
        return out.callbacks() > 2u &&
               out.framesRendered() > std::uint64_t(LivePlayer::kSampleRate / 20);
    })) << out.callbacks()
        << " callbacks, " << out.framesRendered() << " frames";
    EXPECT_EQ(window.player().engine().activeVoices(), 1);
    EXPECT_GT(window.player().engine().takePeak(), 0.0f);
    EXPECT_TRUE(window.player().outputStatus().contains(QStringLiteral(", latency ")));
}

} // namespace
} // namespace kymata
