// SPDX-License-Identifier: GPL-3.0-or-later
// Live play without a sound card: the test is the audio thread, asking the
// engine for blocks as the output would. Notes from the keyboard strip and from
// a MIDI port reach the voices; an edit while a note sounds rebuilds the
// instrument for the next notes and frees the old model once its note is over.
#include "core/analysis/notes.h"
#include "core/instrument/instrument_model.h"
#include "core/instrument/instrument_parameters.h"
#include "gui/instrument/instrument_window.h"
#include "gui/instrument/keyboard_strip.h"
#include "gui/instrument/live_player.h"
#include "tests/gui/instrument/live_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace kymata {
namespace {

using namespace testing;

constexpr int kBlock = LivePlayer::kBlockFrames;

class InstrumentWindowTest : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        AddTwoMassString();
        window = new InstrumentWindow(false);
        window->resize(600, 500);
        window->show();
        QSignalSpy ready(&window->player(), &LivePlayer::modelChanged);
        window->follow(doc);
        ASSERT_TRUE(ready.wait(20000));
        ASSERT_NE(window->player().model(), nullptr) << window->statusText().toStdString();
    }
    void TearDown() override {
        delete window;
        LiveTest::TearDown();
    }

    // Plays seconds of sound as the output would and returns its peak.
    // With sound, the left channel is appended to it.
    float Render(double seconds, std::vector<float>* sound = nullptr) {
        float peak = 0.0f;
        const int blocks = int(std::ceil(seconds * LivePlayer::kSampleRate / kBlock));
        for (int b = 0; b < blocks; ++b) {
            window->player().engine().render(left.data(), right.data(), kBlock);
            if (sound) sound->insert(sound->end(), left.begin(), left.end());
            for (int i = 0; i < kBlock; ++i)
                peak = std::max(
                    {peak, std::fabs(left[std::size_t(i)]), std::fabs(right[std::size_t(i)])});
        }
        window->player().reclaim();
        return peak;
    }

    LiveEngine& engine() { return window->player().engine(); }

    InstrumentWindow* window = nullptr;
    std::array<float, kBlock> left{};
    std::array<float, kBlock> right{};
};

TEST_F(InstrumentWindowTest, ShowsTheModelAsAnInstrument) {
    const InstrumentModel* m = window->player().model();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Instrument - Untitled"));
    EXPECT_TRUE(window->rootText().startsWith(QString::fromStdString(NoteName(m->rootNote()))))
        << window->rootText().toStdString();
    EXPECT_TRUE(
        window->rootText().contains(QStringLiteral("%1 Hz").arg(m->fundamentalHz(), 0, 'f', 2)));
    EXPECT_TRUE(window->rootText().contains(QStringLiteral(" cents")));
    EXPECT_FALSE(window->highestText().isEmpty());
    // The keys show the root.
    KeyboardStrip* keys = window->keyboard();
    EXPECT_GE(m->rootNote(), keys->firstNote());
    EXPECT_LT(m->rootNote(), keys->firstNote() + KeyboardStrip::kKeys);
    EXPECT_TRUE(window->statusText().isEmpty()) << window->statusText().toStdString();
}

TEST_F(InstrumentWindowTest, NoSequencerTurnsThePortOffButTheKeysStillPlay) {
    if (window->player().alsaOpen())
        GTEST_SKIP() << "this machine has an ALSA sequencer: the port is open";
    EXPECT_TRUE(window->midiText().startsWith(QStringLiteral("MIDI port off: no ALSA sequencer")))
        << window->midiText().toStdString();
    EXPECT_TRUE(window->midiText().endsWith(QStringLiteral("The keyboard below still plays.")));
    KeyboardStrip* keys = window->keyboard();
    const int root = window->player().model()->rootNote();
    QTest::mousePress(keys, Qt::LeftButton, {}, keys->keyCentre(root).toPoint());
    EXPECT_GT(Render(0.05), 0.001f);
    EXPECT_EQ(engine().activeVoices(), 1);
}

TEST_F(InstrumentWindowTest, EachPortCountsItsOwnMessages) {
    // With the sequencer missing and a JACK server running, notes come in at
    // the JACK port: its line counts them, the line that says the ALSA port
    // is off does not.
    const QString alsaBefore = window->midiText();
    const int root = window->player().model()->rootNote();
    const std::uint8_t on[3] = {0x90, std::uint8_t(root), 90};
    window->player().jackQueue().receive(on, 3);
    window->refresh();
    EXPECT_EQ(window->jackText(), window->player().jackStatus() + QStringLiteral(" (1 message)"));
    if (!window->player().alsaOpen()) {
        EXPECT_EQ(window->midiText(), alsaBefore);
    }
    window->player().alsaQueue().receive(on, 3);
    window->player().alsaQueue().receive(on, 3);
    window->refresh();
    EXPECT_TRUE(window->midiText().endsWith(QStringLiteral(" (2 messages)")))
        << window->midiText().toStdString();
    EXPECT_TRUE(window->jackText().endsWith(QStringLiteral(" (1 message)")))
        << window->jackText().toStdString();
    Render(0.05);
    EXPECT_EQ(engine().notesPlayed(), 3u);
}

TEST_F(InstrumentWindowTest, KeyboardStripPlaysHoldsAndReleasesNotes) {
    KeyboardStrip* keys = window->keyboard();
    const int root = window->player().model()->rootNote();
    EXPECT_EQ(Render(0.05), 0.0f) << "silence before the first note";
    QTest::mousePress(keys, Qt::LeftButton, {}, keys->keyCentre(root).toPoint());
    EXPECT_EQ(keys->mouseNote(), root);
    EXPECT_GT(Render(0.1), 0.01f);
    EXPECT_EQ(engine().activeVoices(), 1);
    EXPECT_EQ(engine().notesPlayed(), 1u);
    window->refresh();
    EXPECT_TRUE(window->player().heldNotes()[std::size_t(root)]);

    // Dragging to another key ends the first note and starts the second; the
    // first rings out through its release.
    const int other = root + 2 < keys->firstNote() + KeyboardStrip::kKeys ? root + 2 : root - 2;
    const QPointF to = keys->keyCentre(other);
    QMouseEvent drag(QEvent::MouseMove, to, keys->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(keys, &drag);
    EXPECT_EQ(keys->mouseNote(), other);
    Render(0.02);
    EXPECT_EQ(engine().notesPlayed(), 2u);
    EXPECT_EQ(engine().activeVoices(), 2);
    QTest::mouseRelease(keys, Qt::LeftButton, {}, to.toPoint());
    EXPECT_EQ(keys->mouseNote(), -1);
    EXPECT_FALSE(window->player().heldNotes()[std::size_t(other)]);
    Render(3.0);
    EXPECT_EQ(engine().activeVoices(), 0);
    EXPECT_LT(Render(0.05), 1e-4f);
}

TEST_F(InstrumentWindowTest, ComputerKeysAndHeldKeysPlayChords) {
    KeyboardStrip* keys = window->keyboard();
    const int c = keys->firstNote();
    // A, D and G together: a C major triad from the lowest C shown.
    for (Qt::Key k : {Qt::Key_A, Qt::Key_D, Qt::Key_G})
        QTest::keyPress(keys, k);
    Render(0.05);
    EXPECT_EQ(engine().activeVoices(), 3);
    EXPECT_EQ(keys->typed().count(), 3u);
    for (int n : {c, c + 4, c + 7})
        EXPECT_TRUE(window->player().heldNotes()[std::size_t(n)]) << n;
    // A key held down repeats nothing; an octave up while D is held: its
    // release still ends the note it began.
    QTest::keyPress(keys, Qt::Key_A, Qt::NoModifier, -1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(keys, &repeat);
    Render(0.02);
    EXPECT_EQ(engine().notesPlayed(), 3u);
    QTest::keyPress(keys, Qt::Key_X);
    EXPECT_EQ(keys->firstNote(), c + 12);
    EXPECT_TRUE(window->typingText().contains(QString::fromStdString(NoteName(c + 12))))
        << window->typingText().toStdString();
    for (Qt::Key k : {Qt::Key_A, Qt::Key_D, Qt::Key_G})
        QTest::keyRelease(keys, k);
    EXPECT_EQ(keys->typed().count(), 0u);
    QTest::keyPress(keys, Qt::Key_A); // the C an octave up
    EXPECT_TRUE(window->player().heldNotes()[std::size_t(c + 12)]);
    EXPECT_FALSE(window->player().heldNotes()[std::size_t(c)]);
    // Leaving the strip lets typed notes go: none may hang.
    window->tuningBox()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(window->player().heldNotes()[std::size_t(c + 12)]);
    Render(3.0);
    EXPECT_EQ(engine().activeVoices(), 0);

    // Ctrl+click (or a right click) holds keys for a chord under the mouse;
    // a plain click plays beside them; clicking a held key again lets it go.
    const int first = keys->firstNote();
    QTest::mouseClick(keys, Qt::LeftButton, Qt::ControlModifier, keys->keyCentre(first).toPoint());
    QTest::mouseClick(keys, Qt::RightButton, {}, keys->keyCentre(first + 4).toPoint());
    QTest::mousePress(keys, Qt::LeftButton, {}, keys->keyCentre(first + 7).toPoint());
    Render(0.05);
    EXPECT_EQ(engine().activeVoices(), 3);
    QTest::mouseRelease(keys, Qt::LeftButton, {}, keys->keyCentre(first + 7).toPoint());
    QTest::mouseClick(keys, Qt::RightButton, {}, keys->keyCentre(first + 4).toPoint());
    EXPECT_EQ(keys->latched().count(), 1u);
    QTest::keyPress(keys, Qt::Key_Escape);
    EXPECT_EQ(keys->latched().count(), 0u);
    Render(3.0);
    EXPECT_EQ(engine().activeVoices(), 0);
}

TEST_F(InstrumentWindowTest, ControlsComeFromTheParameterTableAndReachTheInstrument) {
    using P = InstrumentParameter;
    EXPECT_EQ(window->tuningBox()->minimum(), InfoOf(P::kTuning).minimum);
    EXPECT_EQ(window->tuningBox()->maximum(), InfoOf(P::kTuning).maximum);
    EXPECT_EQ(window->releaseBox()->value(), InfoOf(P::kRelease).defaultValue);
    EXPECT_EQ(window->levelSlider()->minimum(), int(InfoOf(P::kGain).minimum));
    EXPECT_EQ(window->voicesBox()->maximum(), int(InfoOf(P::kPolyphony).maximum));
    ASSERT_EQ(window->velocityBox()->count(), int(InfoOf(P::kVelocityCurve).choices.size()));
    EXPECT_EQ(window->velocityBox()->currentIndex(), int(InfoOf(P::kVelocityCurve).defaultValue));

    window->mpeBox()->setChecked(true);
    window->velocityBox()->setCurrentIndex(2);
    LiveSession& session = window->player().session();
    EXPECT_EQ(session.parameter(P::kMpe), 1.0);
    EXPECT_EQ(session.parameter(P::kVelocityCurve), 2.0);
    // A new instrument (more voices) keeps them.
    window->voicesBox()->setValue(3);
    EXPECT_EQ(session.parameter(P::kVelocityCurve), 2.0);

    // The channel box: only channel 2 plays from the ports.
    window->channelBox()->setCurrentIndex(window->channelBox()->findData(1));
    const int root = window->player().model()->rootNote();
    const std::uint8_t onFirst[3] = {0x90, std::uint8_t(root), 90};
    const std::uint8_t onSecond[3] = {0x91, std::uint8_t(root + 3), 90};
    window->player().alsaQueue().receive(onFirst, 3);
    window->player().alsaQueue().receive(onSecond, 3);
    Render(0.05);
    EXPECT_EQ(engine().notesPlayed(), 1u);
    EXPECT_EQ(engine().activeVoices(), 1);
}

TEST_F(InstrumentWindowTest, TheClipLightShowsALimitedOutput) {
    window->refresh();
    EXPECT_FALSE(window->clipLit());
    const int root = window->player().model()->rootNote();
    window->levelSlider()->setValue(12);
    for (int n : {root, root + 4, root + 7, root + 12})
        window->player().noteOn(n, 127);
    Render(0.2);
    window->refresh();
    EXPECT_TRUE(window->clipLit());
    EXPECT_GT(engine().limitedSamples(), 0u);
    EXPECT_TRUE(window->underrunText().endsWith(QStringLiteral("underruns")))
        << window->underrunText().toStdString();
}

TEST_F(InstrumentWindowTest, SettingsReachTheInstrument) {
    // Polyphony 1: a second note steals the first.
    window->voicesBox()->setValue(1);
    Render(0.01);
    const int root = window->player().model()->rootNote();
    window->player().noteOn(root, 100);
    window->player().noteOn(root + 4, 100);
    Render(0.05);
    EXPECT_EQ(engine().activeVoices(), 1);
    // More voices while that note sounds: it rings on (it hears its note-off
    // still), and two new notes sound beside it.
    window->voicesBox()->setValue(8);
    EXPECT_GT(Render(0.01), 0.001f);
    EXPECT_EQ(engine().activeVoices(), 1);
    window->player().noteOn(root, 100);
    window->player().noteOn(root + 7, 100);
    Render(0.05);
    EXPECT_EQ(engine().activeVoices(), 3);
    window->player().noteOff(root + 4);
    Render(3.0);
    EXPECT_EQ(engine().activeVoices(), 2);
    // The replaced instrument came back and went.
    window->player().reclaim();

    // The output level scales the sound: 20 dB less is a tenth.
    window->player().noteOff(root);
    window->player().noteOff(root + 7);
    Render(3.0);
    window->levelSlider()->setValue(0);
    window->player().noteOn(root, 127);
    const float loud = Render(0.2);
    window->player().noteOff(root);
    Render(3.0);
    window->levelSlider()->setValue(-20);
    window->player().noteOn(root, 127);
    const float soft = Render(0.2);
    EXPECT_NEAR(soft / loud, 0.1f, 0.01f);
}

TEST_F(InstrumentWindowTest, TuningAndReleaseBoxesReachTheVoices) {
    LivePlayer& player = window->player();
    const int root = player.model()->rootNote();
    // The same note at A4 = 415 Hz is the sound at 440 Hz slowed down: its
    // zero crossings come less often by 415/440, whatever the mix of modes.
    const auto crossings = [&] {
        player.noteOn(root, 100);
        int count = 0;
        float last = 0.0f;
        for (int b = 0; b < LivePlayer::kSampleRate / kBlock; ++b) {
            engine().render(left.data(), right.data(), kBlock);
            for (float v : left) {
                if (last < 0.0f && v >= 0.0f) ++count;
                if (v != 0.0f) last = v;
            }
        }
        player.noteOff(root);
        Render(3.0);
        return count;
    };
    const int at440 = crossings();
    ASSERT_GT(at440, 50);
    QSignalSpy changed(&player, &LivePlayer::modelChanged);
    window->tuningBox()->setValue(415.0);
    ASSERT_TRUE(changed.wait(20000));
    EXPECT_EQ(player.options().tuningA4, 415.0);
    const int at415 = crossings();
    EXPECT_NEAR(double(at415) / at440, 415.0 / 440.0, 0.015) << at415 << " / " << at440;

    // A released note rings out for about the release time.
    for (const double release : {0.05, 2.0}) {
        window->releaseBox()->setValue(release);
        player.noteOn(root, 100);
        Render(0.1);
        player.noteOff(root);
        Render(0.5);
        EXPECT_EQ(engine().activeVoices(), release < 0.5 ? 0 : 1) << release;
        Render(release * 3.0);
        EXPECT_EQ(engine().activeVoices(), 0) << release;
    }
}

TEST_F(InstrumentWindowTest, AnEditWhileANoteSoundsPlaysTheNextNotesWithTheNewModel) {
    LivePlayer& player = window->player();
    const InstrumentModel* before = player.model();
    const int root = before->rootNote();
    // The note as it sounds with no edit, to hear it again through one.
    std::vector<float> alone;
    player.noteOn(root, 100);
    Render(0.2, &alone);
    player.noteOff(root);
    Render(3.0);
    ASSERT_EQ(engine().activeVoices(), 0);

    std::vector<float> edited;
    player.noteOn(root, 100);
    Render(0.1, &edited);
    ASSERT_EQ(engine().activeVoices(), 1);

    // Stiffer springs: a higher fundamental, prepared while the note sounds.
    QSignalSpy changed(&player, &LivePlayer::modelChanged);
    doc->takeUndoSnapshot();
    for (int i = 0; i < doc->model().links.count(); ++i)
        doc->model().links[i].stiffness *= 4.0;
    doc->documentChanged(true);
    ASSERT_TRUE(changed.wait(20000));
    const InstrumentModel* after = player.model();
    ASSERT_NE(after, before);
    EXPECT_NEAR(after->fundamentalHz(), 2.0 * before->fundamentalHz(),
                0.01 * before->fundamentalHz());
    // The sounding note keeps the old model alive: both are there, and it
    // goes on exactly as without the edit, so there is nothing to click.
    Render(0.1, &edited);
    EXPECT_EQ(engine().activeVoices(), 1);
    EXPECT_EQ(player.modelsAlive(), 2);
    ASSERT_EQ(edited.size(), alone.size());
    float largest = 0.0f;
    for (std::size_t i = 0; i < alone.size(); ++i)
        largest = std::max(largest, std::fabs(edited[i] - alone[i]));
    EXPECT_LT(largest, 1e-6f);
    // A new note plays beside it; once the old note is over its model goes.
    player.noteOn(after->rootNote(), 100);
    player.noteOff(root);
    Render(0.1);
    EXPECT_EQ(engine().activeVoices(), 2);
    Render(3.0);
    EXPECT_EQ(engine().activeVoices(), 1);
    EXPECT_EQ(player.modelsAlive(), 1);
    EXPECT_EQ(player.model(), after);
}

TEST_F(InstrumentWindowTest, MessagesFromAPortThreadReachTheVoices) {
    // RtMidi's input thread fills the port's queue while the audio thread
    // renders: the same two threads, played by the test.
    const int root = window->player().model()->rootNote();
    MidiPortQueue& port = window->player().alsaQueue();
    std::atomic<bool> done{false};
    std::thread midi([&] {
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t on[3] = {0x90, std::uint8_t(root + i), 90};
            port.receive(on, 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Not for the voices: dropped at the port.
        const std::uint8_t clock[1] = {0xF8};
        port.receive(clock, 1);
        done = true;
    });
    // Until every note is in, however slowly a busy machine runs the port's
    // thread: a count of blocks would be a fixed time in disguise.
    QElapsedTimer clock;
    clock.start();
    while (!(done && engine().notesPlayed() == 8) && clock.elapsed() < 20000) {
        engine().render(left.data(), right.data(), kBlock);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    midi.join();
    Render(0.01);
    EXPECT_EQ(port.received(), 8u);
    EXPECT_EQ(engine().notesPlayed(), 8u);
    EXPECT_EQ(engine().activeVoices(), 8);
    EXPECT_TRUE(window->player().heldNotes()[std::size_t(root + 3)]);
}

TEST_F(InstrumentWindowTest, AVirtualMidiKeyboardPlaysThroughTheSequencer) {
    if (!window->player().alsaOpen())
        GTEST_SKIP() << "no ALSA sequencer here (" << window->midiText().toStdString() << ")";
    RtMidiOut out(RtMidi::LINUX_ALSA, "Kymata test keyboard");
    int port = -1;
    for (unsigned i = 0; i < out.getPortCount(); ++i)
        if (out.getPortName(i).rfind("Kymata:Kymata", 0) == 0) port = int(i);
    ASSERT_GE(port, 0) << "the Kymata port is not listed";
    out.openPort(unsigned(port));
    const int root = window->player().model()->rootNote();
    const std::vector<unsigned char> on = {0x90, static_cast<unsigned char>(root), 100};
    out.sendMessage(&on);
    // The sequencer delivers on its own thread, late on a busy machine.
    QElapsedTimer clock;
    clock.start();
    while (window->player().midiReceived() == 0 && clock.elapsed() < 20000)
        QTest::qWait(5);
    ASSERT_EQ(window->player().midiReceived(), 1u);
    Render(0.05);
    EXPECT_EQ(engine().notesPlayed(), 1u);
    EXPECT_EQ(engine().activeVoices(), 1);
}

TEST_F(InstrumentWindowTest, ANetworkThatCannotPlaySaysWhyInASentence) {
    // The reasons come from the core in pieces of a sentence; the window's
    // line reads as one.
    struct Case {
        const char* what;
        std::function<void(Model&)> edit;
        QString status;
    } cases[] = {
        {"one link far stiffer than the others", [](Model& m) { m.links[1].stiffness = 1e9; },
         QStringLiteral("The model is unstable at every note at 48000 Hz.")},
        {"empty",
         [this](Model&) {
             doc->document().selectAll();
             doc->document().clear();
         },
         QStringLiteral("The model has no masses to play.")},
    };
    for (const Case& c : cases) {
        QSignalSpy changed(&window->player(), &LivePlayer::modelChanged);
        doc->takeUndoSnapshot();
        c.edit(doc->model());
        doc->documentChanged(true);
        ASSERT_TRUE(changed.wait(20000)) << c.what;
        EXPECT_EQ(window->player().model(), nullptr) << c.what;
        EXPECT_EQ(window->statusText().toStdString(), c.status.toStdString()) << c.what;
        // Keys do nothing then, and nothing breaks.
        window->player().noteOn(60, 100);
        EXPECT_EQ(Render(0.05), 0.0f) << c.what;
        window->player().noteOff(60);
    }
}

} // namespace
} // namespace kymata
