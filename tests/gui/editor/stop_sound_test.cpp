// SPDX-License-Identifier: GPL-3.0-or-later
// A sound that plays can be stopped: Escape after Return, the Sound window's
// Play that becomes Stop, and closing the document whose sound plays.
#include "tests/gui/editor/commands_fixture.h"

#include "core/audio/wave_player.h"
#include "gui/app/live_commands.h"
#include "gui/instrument/sound_window.h"
#include "tests/core/audio/recording_wave_device.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>

namespace kymata {
namespace {

using namespace testing;

constexpr int kRenderRam = 806;

// Plays through the real player on a device that takes a while for each
// buffer; the wait hook dispatches events and, once, does what the test asks.
class StopSoundTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        SetRenderPlayer([this](const std::string& path) {
            RecordingWaveDevice device;
            device.pollsUntilDone = 40;
            bool asked = false;
            const PlayResult code = PlayWaveFile(path, device, [&] {
                QCoreApplication::processEvents();
                if (!asked && action) {
                    asked = true;
                    action();
                }
            });
            written.push_back(device.written.size());
            return code;
        });
        AddModel();
        // Three seconds at a rate the player takes: five buffers.
        doc->settings().renderOptions.sampleRate = 22050;
        doc->settings().renderOptions.renderLength = 3.0;
    }

    std::function<void()> action;
    std::vector<std::size_t> written;
    static constexpr std::size_t kWholeSound = 4 * 66150;
};

TEST_F(StopSoundTest, EscapeStopsTheSoundOfReturn) {
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], kWholeSound);
    action = [this] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(doc, &escape);
    };
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_LT(written[1], kWholeSound);
    EXPECT_FALSE(SoundPlaying());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StopSoundTest, TheSoundWindowsPlayIsStopWhileItPlays) {
    frame->dispatchCommand(kRenderRam);
    SoundWindow* sound = SoundWindowOf(*doc, *frame);
    ASSERT_NE(sound, nullptr);
    QPushButton* play = nullptr;
    for (QPushButton* b : sound->findChildren<QPushButton*>())
        if (b->text() == "&Play") play = b;
    ASSERT_NE(play, nullptr);
    QString whilePlaying;
    action = [&] {
        whilePlaying = play->text();
        play->click();
    };
    play->click();
    EXPECT_EQ(whilePlaying, "&Stop");
    EXPECT_EQ(play->text(), "&Play");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_LT(written[1], kWholeSound);
}

TEST_F(StopSoundTest, ADocumentClosesWhileItsSoundPlays) {
    QPointer<EditorWindow> gone(doc);
    auto* sub = qobject_cast<QMdiSubWindow*>(doc->parentWidget());
    ASSERT_NE(sub, nullptr);
    bool closed = false;
    action = [&] { closed = sub->close(); };
    frame->dispatchCommand(kRenderRam);
    EXPECT_TRUE(closed);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_LT(written[0], kWholeSound);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    doc = nullptr;
}

} // namespace
} // namespace kymata
