// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_realtime.h"
#include "core/dsp/emulated_board.h"
#include "core/model/model_file.h"
#include "gui/app/app_state.h"
#include "gui/app/dsp_setup.h"
#include "gui/app/main_window.h"
#include "gui/app/message_box.h"
#include "gui/dsp/converter_dialog.h"
#include "gui/dsp/dsp_commands.h"
#include "gui/dsp/dsp_system.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/fader.h"
#include "gui/editor/fader_panel.h"
#include "gui/editor/tool_palette.h"
#include "tests/support/frame_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kymata {
namespace {

// The volume bar runs opposite to the decibels: its position is 6 minus the volume, so -24 dB sits
// at 30 and the range 0 to 76 covers +6 to -70 dB. The balance bar holds the stored number as it
// is, with its centre at 60, so 72 reads as "12R".
TEST(ConverterDialog, SetupShowsTheFieldsAndSendsOnce) {
    ConverterSettings s;
    s.volume = -24;
    s.balance = 72;
    s.gainRight = 1;
    int sent = 0;
    ConverterDialog dialog(s, [&] { ++sent; });
    EXPECT_EQ(dialog.windowTitle(), "AD/DA-Wandler");
    // Building the dialog sends the settings once. Filling in the controls must not count as user
    // changes, or this number would be higher.
    EXPECT_EQ(sent, 1);
    // No rate was set above, so this is the default of a fresh ConverterSettings.
    EXPECT_TRUE(dialog.rateButton(ConverterDialog::kRate24000)->isChecked());
    EXPECT_FALSE(dialog.rateButton(ConverterDialog::kRate48000)->isChecked());
    EXPECT_TRUE(dialog.checkBox(ConverterDialog::kGainRight)->isChecked());
    EXPECT_FALSE(dialog.checkBox(ConverterDialog::kGainLeft)->isChecked());
    EXPECT_EQ(dialog.volumeBar()->minimum(), 0);
    EXPECT_EQ(dialog.volumeBar()->maximum(), 76);
    EXPECT_EQ(dialog.volumeBar()->value(), 30);
    EXPECT_EQ(dialog.balanceBar()->maximum(), 120);
    EXPECT_EQ(dialog.balanceBar()->value(), 72);
    EXPECT_EQ(dialog.balanceBar()->pageStep(), 10);
    EXPECT_EQ(dialog.volumeText()->text(), "-24dB");
    EXPECT_EQ(dialog.balanceText()->text(), "12R");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("id113")->text(), "AES/EBU       (digitaler Eingang)");
}

// The dialog edits the caller's ConverterSettings in place, so the test reads the results from s
// without closing or accepting anything.
TEST(ConverterDialog, EveryChangeLandsInTheDocumentAndIsSent) {
    ConverterSettings s;
    int sent = 0;
    ConverterDialog dialog(s, [&] { ++sent; });
    dialog.rateButton(ConverterDialog::kRate44100)->click();
    EXPECT_EQ(s.rate44100, 1);
    EXPECT_EQ(s.rate24000, 0);
    dialog.checkBox(ConverterDialog::kGainLeft)->click();
    EXPECT_EQ(s.gainLeft, 1);
    // The top of the bar is the loudest end: position 0 gives 6 - 0 = +6 dB.
    dialog.volumeBar()->setValue(0);
    EXPECT_EQ(s.volume, 6);
    EXPECT_EQ(dialog.volumeText()->text(), "+6dB");
    // 48 is 12 below the centre of 60. Left puts the letter before the number and right puts it
    // after, as in "L12" and "12R".
    dialog.balanceBar()->setValue(48);
    EXPECT_EQ(s.balance, 48);
    EXPECT_EQ(dialog.balanceText()->text(), "L12");
    // One send from building the dialog plus one for each of the four changes above: rate, gain,
    // volume and balance.
    EXPECT_EQ(sent, 5);
}

// Clicking the box selects 48 kHz whether the click turns the digital input on or off. The empty
// callback shows that the dialog can also be used with nothing to send to.
TEST(ConverterDialog, DigitalInputSwitchesTo48kHzBothWays) {
    for (bool checkedBefore : {false, true}) {
        ConverterSettings s;
        s.digitalInput = checkedBefore ? 1 : 0;
        // The default 24 kHz flag is still set, so the settings start with two rates marked. The
        // sum below therefore also shows that the click clears flags other than that of the button
        // shown as chosen.
        s.rate12000 = 1;
        ConverterDialog dialog(s, nullptr);
        dialog.checkBox(ConverterDialog::kDigitalInput)->click();
        EXPECT_EQ(s.digitalInput, checkedBefore ? 0 : 1);
        EXPECT_EQ(s.rate48000, 1);
        EXPECT_EQ(s.rate12000 + s.rate24000 + s.rate44100 + s.rate6000, 0);
        EXPECT_TRUE(dialog.rateButton(ConverterDialog::kRate48000)->isChecked());
        EXPECT_FALSE(dialog.rateButton(ConverterDialog::kRate12000)->isChecked());
    }
}

// There is no button for 22.05 kHz, so a document with that rate opens with the whole group
// unchecked. Choosing another rate leaves the 22.05 kHz flag alone, and both flags are then set.
TEST(ConverterDialog, A22kHzDocumentShowsNoRateAndKeepsIt) {
    ConverterSettings s;
    s.rate24000 = 0;
    s.rate22050 = 1;
    ConverterDialog dialog(s, nullptr);
    for (int id : {101, 105, 106, 107, 108})
        EXPECT_FALSE(dialog.rateButton(id)->isChecked()) << id;
    dialog.rateButton(ConverterDialog::kRate6000)->click();
    EXPECT_EQ(s.rate22050, 1);
    EXPECT_EQ(s.rate6000, 1);
}

// Runs the main frame against the DspSystem singleton, with an emulated board or with none. The
// singleton outlives a frame, so each test has to start it and shut it down again.
class DspDesktop : public testing::FrameTest {
protected:
    // The order matters: the frame goes first, while the DSP system its commands use still exists,
    // then the system, and the base class cleans up last.
    void TearDown() override {
        frame.reset();
        DspSystem::Shutdown();
        FrameTest::TearDown();
    }
    // The backend is started before the frame is made, so that the board scan is over by the time
    // the DSP commands are installed in the frame.
    void Start(PortBackend backend) {
        DspSystem::Start(backend, false);
        InstallDspCommands(makeFrame());
    }
    // Puts the real program file into the test's own directory. QFile::copy does not overwrite, so
    // a second call with the same name in one test fails. A failed assertion here leaves this
    // helper but not the calling test.
    void ShipProgram(const QString& name = "KYMATA.LOD") {
        ASSERT_TRUE(QFile::copy(QStringLiteral(KYMATA_SOURCE_DIR "/src/app/resources/KYMATA.LOD"),
                                path(name)));
    }
    // Needs an earlier Start with the emulated backend, because the pointer is dereferenced
    // without a check.
    EmulatedBoard& board() { return *DspSystem::Instance().emulatedBoard(); }
};

// Presence has two stages: the scan at the start sets it, and a reset that cannot load the program
// takes it away again. The argument true keeps dspReset silent, while command 801 makes the same
// attempt and reports the failure.
TEST_F(DspDesktop, ResetWithoutTheProgramFileSaysSoUnlessQuiet) {
    Start(PortBackend::Emulated);
    EXPECT_TRUE(DspPresent()); // the board answered the scan
    frame->dspReset(true);
    EXPECT_FALSE(DspPresent());
    EXPECT_TRUE(boxes.empty());
    frame->dispatchCommand(801);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "DSP-File \"KYMATA.LOD\" not found.");
    EXPECT_EQ(boxes[0].caption, "Kymata");
}

TEST_F(DspDesktop, ResetLoadsTheProgramFromTheStartDirectory) {
    ShipProgram("kymata.lod"); // the name's case does not matter
    Start(PortBackend::Emulated);
    frame->dispatchCommand(801);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(DspPresent());
    EXPECT_EQ(board().state(), EmulatedBoard::State::Running);
}

TEST_F(DspDesktop, ResetFallsBackToTheLastResortFolder) {
    // The folder the program started in has no KYMATA.LOD: the copy a run from
    // the build tree names is loaded, without a message.
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KYMATA_SOURCE_DIR "/src/app/resources/KYMATA.LOD"),
                            resources.filePath("KYMATA.LOD")));
    // Set before the reset, which is when the program file is looked up.
    SetLastResortDspProgramDirectory(resources.path());
    Start(PortBackend::Emulated);
    frame->dispatchCommand(801);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(DspPresent());
    EXPECT_EQ(board().state(), EmulatedBoard::State::Running);
    // Without it the same start finds nothing.
    SetLastResortDspProgramDirectory({});
    // The folder is looked up afresh at each reset. The program loaded a moment ago does not help,
    // and the board counts as absent again.
    frame->dispatchCommand(801);
    EXPECT_FALSE(DspPresent());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "DSP-File \"KYMATA.LOD\" not found.");
}

TEST_F(DspDesktop, ResetWithoutABoardSaysSoUnlessQuiet) {
    // With the program file in place, the message below can come from nothing but the absent
    // board.
    ShipProgram();
    Start(PortBackend::None);
    EXPECT_FALSE(DspPresent());
    frame->dspReset(true);
    EXPECT_TRUE(boxes.empty());
    frame->dispatchCommand(801);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "DSP (Orion-System) not found.");
    EXPECT_EQ(boxes[0].caption, "DSP");
    EXPECT_FALSE(DspPresent());
}

TEST_F(DspDesktop, RenderOnDspSendsTheDocumentAndAdDaNeedsTheBoard) {
    ShipProgram();
    Start(PortBackend::Emulated);
    // The frame is not shown in this test, so the reset that loads the program is called by hand.
    frame->dspReset(true);
    ASSERT_TRUE(DspPresent());
    EditorWindow* doc = frame->newDocument();
    ASSERT_NE(doc, nullptr);
    doc->model().masses.insert(NewMass(10, 10, true));
    doc->model().masses.insert(NewMass(40, 10, false));
    doc->renderOnDsp();
    EXPECT_EQ(board().dsp().modelsReceived(), 0); // one link is needed
    doc->model().links.insert(NewLink(0, 1, DefaultCurve()));
    doc->renderOnDsp();
    EXPECT_EQ(board().dsp().modelsReceived(), 1);

    // This clears the presence flag alone; the emulated board goes on running. The unchanged model
    // count at the end therefore shows that renderOnDsp goes by the flag.
    SetDspPresent(false);
    doc->editConverter();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "DSP ist nicht OK !");
    EXPECT_EQ(boxes[0].caption, "Fehler");
    doc->renderOnDsp();
    EXPECT_EQ(board().dsp().modelsReceived(), 1);
}

TEST_F(DspDesktop, AdDaEditsTheDocumentLiveAndMarksItModified) {
    ShipProgram();
    Start(PortBackend::Emulated);
    frame->dspReset(true);
    ASSERT_TRUE(DspPresent());
    EditorWindow* doc = frame->newDocument();
    ASSERT_NE(doc, nullptr);
    // Cleared so that the modified mark checked at the end can come from nothing but the dialog.
    doc->document().setModified(false);
    double rateWhileOpen = 0;
    // editConverter blocks in the dialog's own event loop. The timer has to be set up before that
    // call and fires inside the loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ConverterDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->rateButton(ConverterDialog::kRate48000)->click();
        // Sent at once, while the dialog is still open.
        rateWhileOpen = board().dsp().realtime().converterRate();
        // Ends the modal loop, so that editConverter returns. Rejecting rather than accepting
        // shows that cancelling does not undo the change.
        dialog->reject();
    });
    doc->editConverter();
    EXPECT_EQ(rateWhileOpen, 48000);
    EXPECT_EQ(doc->settings().converterSettings.rate48000, 1); // no working copy
    EXPECT_TRUE(doc->isModified());                            // also when cancelled
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DspDesktop, FadersSendTheirValueOnlyWithTheBoard) {
    ShipProgram();
    Start(PortBackend::Emulated);
    frame->dspReset(true);
    ASSERT_TRUE(DspPresent());
    auto* panel = qobject_cast<FaderPanel*>(frame->faderPanel());
    ASSERT_NE(panel, nullptr);
    // Setting a position and resetting a fader send one message each, which makes the two counted
    // below.
    panel->fader(1)->setPosition(0);
    panel->fader(2)->reset();
    EXPECT_EQ(board().dsp().fadersReceived(), 2);
    SetDspPresent(false);
    panel->fader(1)->setPosition(10);
    EXPECT_EQ(board().dsp().fadersReceived(), 2);
}

TEST_F(DspDesktop, FilesNamedAtStartReachTheBoardAfterItsQuietReset) {
    ShipProgram();
    Start(PortBackend::Emulated);
    Model model;
    model.masses.insert(NewMass(10, 10, true));
    model.masses.insert(NewMass(40, 10, false));
    model.links.insert(NewLink(0, 1, DefaultCurve()));
    SettingsBlock settings;
    settings.converterSettings.rate24000 = 0;
    settings.converterSettings.rate48000 = 1;
    // The call needs its class name, because the new variable path already hides the method of
    // that name in its own initializer.
    const QString path = FrameTest::path("start.kym");
    std::string error;
    ASSERT_TRUE(SaveModelFile(path.toStdString(), model, settings, &error)) << error;

    // Before the program is loaded the board would drop the converter
    // settings, the model and the curve table that loading sends.
    frame->openAtStart({path});
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    frame->show();
    // Showing the frame leads to the quiet reset and then to the waiting files, both by way of the
    // event loop. The loop stops as soon as a window appears and gives up after 20 passes, so a
    // failure cannot hang the test.
    for (int i = 0; i < 20 && frame->mdiArea()->subWindowList().isEmpty(); ++i)
        QApplication::processEvents();
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(board().state(), EmulatedBoard::State::Running);
    EXPECT_EQ(board().dsp().modelsReceived(), 1);
    EXPECT_EQ(board().dsp().tablesReceived(), 1);
    EXPECT_EQ(board().dsp().realtime().converterRate(), 48000);

    // Once the reset has run, files open at once.
    frame->openAtStart({path});
    // No events are processed in between, so the file was opened within the call. The same path
    // given twice makes a second window.
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 2);
}

// Command 802 is a toggle: it starts the active document on the board, or stops it if it is
// already playing. The title, the palette button 12 and the board's model have to agree after each
// step.
TEST_F(DspDesktop, RenderOnDspShowsThatItPlaysAndSpaceOrEscapeStopsIt) {
    ShipProgram();
    Start(PortBackend::Emulated);
    frame->show();
    frame->dspReset(true);
    ASSERT_TRUE(DspPresent());
    auto* palette = qobject_cast<ToolPalette*>(frame->toolPalette());
    ASSERT_NE(palette, nullptr);
    EditorWindow* doc = frame->newDocument();
    doc->model().masses.insert(NewMass(10, 10, true));
    doc->model().masses.insert(NewMass(40, 10, false));
    doc->model().links.insert(NewLink(0, 1, DefaultCurve()));
    for (const char* stop : {"Space", "Escape"}) {
        frame->dispatchCommand(802);
        EXPECT_TRUE(doc->runsOnDsp()) << stop;
        EXPECT_TRUE(palette->isPressed(12)) << stop;
        EXPECT_TRUE(doc->windowTitle().contains("playing on the DSP")) << stop;
        EXPECT_TRUE(board().dsp().realtime().hasModel()) << stop;
        if (QString(stop) == "Space") {
            // The Space case runs command 802 a second time instead of sending a key event.
            frame->dispatchCommand(802);
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(doc, &escape);
        }
        EXPECT_FALSE(doc->runsOnDsp()) << stop;
        EXPECT_FALSE(palette->isPressed(12)) << stop;
        EXPECT_EQ(doc->windowTitle(), "Untitled") << stop;
        // Stopped: the board was reset and runs its program again, with no model.
        EXPECT_TRUE(DspPresent());
        EXPECT_EQ(board().state(), EmulatedBoard::State::Running);
        EXPECT_FALSE(board().dsp().realtime().hasModel()) << stop;
    }

    // A second document that starts takes the board over; the first one's
    // title says so no more.
    frame->dispatchCommand(802);
    EditorWindow* other = frame->newDocument();
    // The new document is empty and needs masses and a link before it can be sent.
    other->model() = doc->model();
    frame->dispatchCommand(802);
    EXPECT_TRUE(other->runsOnDsp());
    EXPECT_FALSE(doc->runsOnDsp());
    EXPECT_EQ(doc->windowTitle(), "Untitled");
    EXPECT_TRUE(palette->isPressed(12));
    // Back to the first: its button is not held.
    frame->mdiArea()->setActiveSubWindow(frame->mdiArea()->subWindowList().first());
    // The button follows the active document, not the board: the second document is still the one
    // playing, but its window is no longer in front.
    EXPECT_FALSE(palette->isPressed(12));
}

// Opening a model sends it to the board, but the board is heard only after
// Render on DSP; the title then says so (and why the board plays lower than a
// render when its range clamps the model), and Escape in any window of the
// frame stops it. Opening another model stops it too.
TEST_F(DspDesktop, AModelOpenedMakesNoSoundUntilRenderOnDsp) {
    ShipProgram();
    Start(PortBackend::Emulated);
    frame->show();
    frame->dspReset(true);
    ASSERT_TRUE(DspPresent());
    Model model;
    model.masses.insert(NewMass(10, 10, true));
    Mass moving = NewMass(40, 10, false);
    // Starts the mass away from zero, so that the model has some movement to be heard once it
    // plays.
    moving.z0 = 1.0;
    model.masses.insert(moving);
    Link stiff = NewLink(0, 1, DefaultCurve());
    stiff.stiffness = 1.5; // more than the board's fractions hold
    model.links.insert(stiff);
    SettingsBlock settings;
    settings.setMarkerIndices({0, 0, 1, 1, 1, 1});
    const QString path = FrameTest::path("string.kym");
    std::string error;
    ASSERT_TRUE(SaveModelFile(path.toStdString(), model, settings, &error)) << error;
    DspRealtime& realtime = board().dsp().realtime();
    // Renders 2400 stereo frames by calling the realtime part directly, without a sound device,
    // and returns the largest absolute sample of both channels. The buffer starts at zero, so 0
    // means silence.
    auto heard = [&realtime] {
        std::vector<float> out(2 * 2400);
        realtime.process(nullptr, out.data(), 2400);
        float peak = 0;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        return peak;
    };

    EditorWindow* doc = frame->openDocument(path);
    ASSERT_NE(doc, nullptr);
    // The model has arrived although nothing is heard: receiving a model and being audible are
    // separate states.
    EXPECT_EQ(board().dsp().modelsReceived(), 1);
    EXPECT_FALSE(realtime.audible());
    EXPECT_EQ(heard(), 0.0f);
    EXPECT_EQ(doc->windowTitle().indexOf("DSP"), -1) << doc->windowTitle().toStdString();

    frame->dispatchCommand(802);
    EXPECT_TRUE(realtime.audible());
    EXPECT_GT(heard(), 0.0f);
    // The stiffness of 1.5 set above is what adds the second half of this title.
    EXPECT_TRUE(doc->windowTitle().contains(
        "playing on the DSP, lower than Return: the board's range clamps stiff links"))
        << doc->windowTitle().toStdString();
    // Escape from another window of the frame (here the MDI area) stops it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the MDI area and not to the document, so the stop has to work for the frame
    // as a whole.
    QApplication::sendEvent(frame->mdiArea(), &escape);
    EXPECT_FALSE(doc->runsOnDsp());
    EXPECT_FALSE(realtime.audible());
    EXPECT_EQ(heard(), 0.0f);

    // Playing, then another model opened: it is not heard, nor is the first.
    frame->dispatchCommand(802);
    // Makes sure that the first document really plays; otherwise the silence after opening the
    // second would prove nothing.
    ASSERT_TRUE(realtime.audible());
    EditorWindow* second = frame->openDocument(path);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(doc->runsOnDsp());
    EXPECT_FALSE(second->runsOnDsp());
    EXPECT_FALSE(realtime.audible());
    EXPECT_EQ(heard(), 0.0f);
}

} // namespace
} // namespace kymata
