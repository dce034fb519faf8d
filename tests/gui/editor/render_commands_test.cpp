// SPDX-License-Identifier: GPL-3.0-or-later
// Render to RAM and Render to Disk through the editor window: when they
// render and when they replay, what they play and copy, the title while they
// run, the right-button stop, and the failures they report.
#include "tests/gui/editor/commands_fixture.h"

#include "core/engine/simulation.h"
#include "core/engine/working_folder.h"

#include "tests/support/modal_answer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>

#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace kymata {
namespace {

using namespace testing;

// Each test drives a render through the editor window's menu commands and then reads what the
// fixture recorded: the files handed to the player in plays, the message boxes in boxes and the
// file dialogs in dialogs. Render to RAM writes a temporary wave and plays it, and while the
// document's needsRender flag is clear it only replays that wave. Render to Disk asks for a name,
// renders, copies the temporary wave there and then plays it. Answers, hooks and a prepared play
// result must be set before the command is dispatched, since the command returns only after the
// sound has been played or refused.
constexpr int kRenderRam = 806;
constexpr int kRenderDisk = 805;
constexpr int kFrames = 2000;

// Copying the bytes avoids an unaligned read, as a header field may start at any offset. The
// caller must make sure that four bytes exist from that offset on.
std::uint32_t Le32(const QByteArray& bytes, int at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}

// A rendered run of kFrames stereo frames at 20000 Hz.
void ExpectRendered(const QByteArray& wave) {
    // The 44-byte header is followed by 4 bytes a frame, so 2000 frames give 8044 bytes. This
    // check stops the helper on a short file, before the reads at offsets 24 and 40; it does not
    // stop the test that called it.
    ASSERT_EQ(wave.size(), 44 + 4 * kFrames);
    EXPECT_EQ(wave.left(4), "RIFF");
    EXPECT_EQ(Le32(wave, 24), 20000u);
    EXPECT_EQ(Le32(wave, 40), 4u * kFrames);
}

// The flag alone decides between rendering and replaying. The test tells the two apart by the
// bytes that reach the player, not by the flag, so a render that ran without need would show.
TEST_F(CommandsTest, RenderToRamRendersOnceThenReplaysTheSameFile) {
    AddModel();
    ASSERT_TRUE(doc->needsRender());
    frame->dispatchCommand(kRenderRam);
    // A fatal check, because the next lines index into plays.
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].path, kTempWaveFile);
    ExpectRendered(plays[0].bytes);
    EXPECT_FALSE(doc->needsRender());
    EXPECT_FALSE(App().busyRendering);
    EXPECT_EQ(doc->windowTitle(), "Untitled");
    EXPECT_TRUE(boxes.empty());

    // Without a change the file is played as it is: a marker written over it
    // comes back unchanged, so no render ran.
    WriteFile(kTempWaveFile, "not rendered again");
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].bytes, "not rendered again");

    // A change of the sound renders afresh.
    doc->takeUndoSnapshot();
    doc->model().masses[1].z0 = 1.0;
    // The flag is not set by hand here: the edit has to raise it on the document's own change
    // path, or the marker would be played a third time.
    doc->documentChanged();
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(plays.size(), 3u);
    ExpectRendered(plays[2].bytes);
    EXPECT_TRUE(boxes.empty());
}

// The render clears the flag, but an edit made during the run is not in the wave it produces. The
// flag must therefore still be set afterwards, or the next command would replay a sound that lacks
// the edit.
TEST_F(CommandsTest, AChangeWhileItRendersAsksForTheNextRender) {
    AddModel();
    // Runs at the first progress point, while the engine works on its copy.
    QTimer::singleShot(0, doc, [this] {
        // Fails if the timer fires outside a render. It leaves only the lambda, so the edit is
        // then skipped and the checks after the command fail as well.
        ASSERT_TRUE(App().busyRendering);
        doc->takeUndoSnapshot();
        doc->model().masses[1].z0 = 1.0;
        doc->documentChanged();
    });
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(plays.size(), 1u);
    // The engine's copy must not be written back over the document, which would lose the edit.
    EXPECT_EQ(doc->model().masses[1].z0, 1.0);
    EXPECT_TRUE(doc->needsRender());
}

TEST_F(CommandsTest, ASoundThatCannotBePlayedIsSaidSoAndStillCopied) {
    AddModel();
    playResult = kPlayDeviceInUse;
    // The player's complaint arrives here as a modal message and not in boxes, which is why boxes
    // is still expected to be empty at the end. It has to exist before the command runs.
    ModalAnswer answer;
    const QString out = path("sound.WAV");
    dialogAnswers.push_back(out);
    frame->dispatchCommand(kRenderDisk);
    ASSERT_EQ(answer.Messages().size(), 1u);
    EXPECT_EQ(answer.Messages()[0].title, "Play File");
    EXPECT_EQ(answer.Messages()[0].text, "Output device is in use !");
    ExpectRendered(ReadFile(out));
    // A playing failure leaves the rendered wave valid, so the flag stays clear and a later Render
    // to RAM can replay it.
    EXPECT_FALSE(doc->needsRender());
    EXPECT_TRUE(boxes.empty());
}

// Both commands give up before doing anything: Render to Disk does not even open its dialog, so
// the queued answer stays unused. The flag stays set because no run was started.
TEST_F(CommandsTest, RenderToRamWithoutMassesDoesNothing) {
    frame->dispatchCommand(kRenderRam);
    dialogAnswers.push_back(path("out.WAV"));
    frame->dispatchCommand(kRenderDisk);
    EXPECT_TRUE(plays.empty());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(QFile::exists(kTempWaveFile));
    EXPECT_TRUE(doc->needsRender());
}

TEST_F(CommandsTest, WhileItPlaysASecondRenderDoesNothingAndTheWindowStaysOpen) {
    AddModel();
    // Starts as true so that the test fails if the hook never runs.
    bool canClose = true;
    whilePlaying = [&] {
        // The busy flag covers the playing as well as the rendering. It is what the nested
        // commands and canClose are measured against here.
        EXPECT_TRUE(App().busyRendering);
        frame->dispatchCommand(kRenderRam);
        dialogAnswers.push_back(path("out.WAV"));
        frame->dispatchCommand(kRenderDisk);
        // The refused command took no answer from the queue, so the leftover is removed.
        dialogAnswers.clear();
        canClose = doc->canClose();
    };
    frame->dispatchCommand(kRenderRam);
    EXPECT_EQ(plays.size(), 1u);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(canClose);
    EXPECT_FALSE(App().busyRendering);
    EXPECT_TRUE(doc->canClose());
}

// The spy records each title change as it happens, because after the command only the final title
// could be read.
TEST_F(CommandsTest, TitleShowsThePercentageAtEachProgressPointThenTheName) {
    AddModel();
    std::vector<QString> titles;
    class TitleSpy : public QObject {
    public:
        // Keeps a reference, so the vector must outlive the spy; it is declared first for that
        // reason.
        explicit TitleSpy(std::vector<QString>& titles) : titles_(titles) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::WindowTitleChange)
                titles_.push_back(static_cast<QWidget*>(watched)->windowTitle());
            // Returning false passes the event on, so the window still handles its own title
            // change.
            return false;
        }

    private:
        std::vector<QString>& titles_;
    } spy(titles);
    doc->installEventFilter(&spy);
    frame->dispatchCommand(kRenderRam);
    doc->removeEventFilter(&spy);
    // Progress points at samples 1, 501, 1001 and 1501 of 2000.
    const std::vector<QString> expected = {"Untitled -  0%", "Untitled - 25%", "Untitled - 50%",
                                           "Untitled - 75%", "Untitled"};
    // Compares order and count too, so a repeated or missing title fails. The percentages are
    // whole numbers: sample 1501 of 2000 is 75.05 percent and reads 75.
    EXPECT_EQ(titles, expected);
}

TEST_F(CommandsTest, RightButtonStopsTheRunWithTempFileNotValid) {
    AddModel();
    // Waiting in the queue, the press is seen at the first progress point.
    const QPointF at(20, 20);
    // Posted, not sent: a sent event would be handled before the render starts and stop nothing.
    // The event queue takes ownership of the new event.
    QCoreApplication::postEvent(doc->viewport(),
                                new QMouseEvent(QEvent::MouseButtonPress, at, doc->mapToGlobal(at),
                                                Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    // Called directly, not through the command, to see the return value: anything but 0 means that
    // the run did not complete.
    EXPECT_NE(doc->renderToRam(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Temp. File not valid!");
    EXPECT_EQ(boxes[0].caption, "Render");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(plays.empty());
    // Every render to RAM clears the flag, whatever came of it.
    EXPECT_FALSE(doc->needsRender());
    EXPECT_FALSE(App().busyRendering);
    EXPECT_EQ(doc->windowTitle(), "Untitled");
    // No override cursor may be left over: the stopped run has to restore it just as a completed
    // one does.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CommandsTest, RenderErrorIsShownAndNothingPlays) {
    AddModel();
    // The setter accepts a name whose file does not exist; the failure comes only when the render
    // tries to use it.
    ASSERT_TRUE(doc->settings().renderOptions.setInputFile(path("missing.wav").toStdString()));
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Input File not found!");
    EXPECT_EQ(boxes[0].caption, "Render");
    EXPECT_TRUE(plays.empty());
    EXPECT_FALSE(doc->needsRender());
}

// The first render serves to make a real wave file, which is then moved next to where the model is
// saved. The input is given by bare name, so it can be found only through the model's folder.
TEST_F(CommandsTest, AnInputFileBesideTheSavedModelIsFound) {
    AddModel();
    frame->dispatchCommand(kRenderRam);
    ASSERT_TRUE(QDir().mkdir(path("models")));
    ASSERT_TRUE(QFile::rename(kTempWaveFile, path("models/in.wav")));
    ASSERT_TRUE(doc->settings().renderOptions.setInputFile("in.wav"));
    ASSERT_TRUE(doc->writeTo(path("models/model.kym")));
    // The earlier render cleared the flag, and its temporary wave has been moved away. Setting the
    // flag makes sure that the command renders and does not look for a file to replay.
    doc->setNeedsRender(true);
    frame->dispatchCommand(kRenderRam);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(plays.size(), 2u);
    ExpectRendered(plays[1].bytes);
}

// Unlike Render to RAM, this command renders even when the flag is clear: the stale bytes put into
// the temporary file must reach neither the player nor the copy.
TEST_F(CommandsTest, RenderToDiskRendersAfreshPlaysAndCopies) {
    AddModel();
    frame->dispatchCommand(kRenderRam);
    ASSERT_FALSE(doc->needsRender());
    WriteFile(kTempWaveFile, "stale");

    const QString out = path("sound.WAV");
    dialogAnswers.push_back(out);
    // The file is written before the sound plays: it is there at once.
    QByteArray onDiskWhilePlaying;
    whilePlaying = [&] { onDiskWhilePlaying = ReadFile(out); };
    frame->dispatchCommand(kRenderDisk);
    // The hook holds references to locals of this test and has done its work.
    whilePlaying = nullptr;
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].first, kFileSaveTemplate);
    EXPECT_EQ(dialogs[0].second, "*.WAV");
    ASSERT_EQ(plays.size(), 2u);
    ExpectRendered(plays[1].bytes);
    EXPECT_EQ(ReadFile(out), plays[1].bytes);
    EXPECT_EQ(onDiskWhilePlaying, plays[1].bytes);
    EXPECT_FALSE(doc->needsRender());
    EXPECT_TRUE(boxes.empty());

    // Cancelling the dialog renders nothing.
    frame->dispatchCommand(kRenderDisk);
    EXPECT_EQ(plays.size(), 2u);
}

TEST_F(CommandsTest, RenderToDiskOverAnExistingFileReplacesIt) {
    AddModel();
    const QString out = path("sound.WAV");
    // Far longer than the 8044 bytes of a rendered wave, so any old bytes left behind the new ones
    // would make the comparison fail.
    WriteFile(out, QByteArray(100000, 'x'));
    dialogAnswers.push_back(out);
    frame->dispatchCommand(kRenderDisk);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(ReadFile(out), ReadFile(kTempWaveFile));
}

// The render itself succeeds here and only the copy fails. The flag is nevertheless set again, so
// the next Render to RAM does not replay but starts a new run.
TEST_F(CommandsTest, FailedCopyIsReportedAndTheNextRenderStartsAfresh) {
    AddModel();
    const QString out = path("no such folder/sound.WAV");
    dialogAnswers.push_back(out);
    frame->dispatchCommand(kRenderDisk);
    // Not written, so not played: the message says what went wrong.
    EXPECT_TRUE(plays.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Render");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.contains(QDir::toNativeSeparators(out)))
        << boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(doc->needsRender());
    EXPECT_FALSE(App().busyRendering);
}

TEST_F(CommandsTest, RenderToDiskDoesNotCopyAFailedRun) {
    AddModel();
    ASSERT_TRUE(doc->settings().renderOptions.setInputFile(path("missing.wav").toStdString()));
    const QString out = path("sound.WAV");
    dialogAnswers.push_back(out);
    frame->dispatchCommand(kRenderDisk);
    EXPECT_TRUE(plays.empty());
    EXPECT_FALSE(QFile::exists(out));
    // Just one box: the failed run is reported once, with no second message about a copy.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Input File not found!");
}

TEST_F(CommandsTest, AModelTheEngineRefusesIsReportedNotRendered) {
    AddModel();
    doc->settings().outputLeft = 7; // no such mass
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Render");
    EXPECT_TRUE(plays.empty());
    // The refusal comes before the temporary wave is created, so no empty or partial file is left
    // to be replayed.
    EXPECT_FALSE(QFile::exists(kTempWaveFile));
}

TEST_F(CommandsTest, NumbersTheEngineCannotUseAreNamedNotRendered) {
    AddModel();
    // NaN compares false with everything, so a check such as m < 0 would let it through; the test
    // for a usable mass has to be phrased so that NaN fails it.
    doc->model().masses[2].m = std::numeric_limits<double>::quiet_NaN();
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(boxes.size(), 1u);
    // The number in the message is the index in the model, counted from 0.
    EXPECT_EQ(boxes[0].text, "Mass 2: m must be 0 or a positive number");
    EXPECT_EQ(boxes[0].caption, "Render");
    EXPECT_TRUE(plays.empty());
}

// The working files live where the program put them, and Render to RAM, the
// replay and Render to Disk all take them from there.
TEST_F(CommandsTest, RenderCommandsUseTheWorkingFolder) {
    ASSERT_TRUE(QDir().mkdir(path("work")));
    SetWorkingFolder(path("work").toStdString());
    AddModel();
    frame->dispatchCommand(kRenderRam);
    frame->dispatchCommand(kRenderRam);
    const QString out = path("sound.wav");
    dialogAnswers.push_back(out);
    frame->dispatchCommand(kRenderDisk);
    // Reset before the fatal checks below: one of them could leave the test early and pass the
    // folder on to the tests that follow.
    SetWorkingFolder({});
    ASSERT_EQ(plays.size(), 3u);
    // The three entries are the first render, the replay and the run of Render to Disk.
    for (const PlayedFile& played : plays)
        EXPECT_EQ(played.path, path("work/KYMTEMP.WAV").toStdString());
    ExpectRendered(plays[0].bytes);
    EXPECT_EQ(ReadFile(out), plays[2].bytes);
    EXPECT_FALSE(QFile::exists(kTempWaveFile));
    EXPECT_TRUE(boxes.empty());
}

// Render to Disk onto a FIFO is refused and leaves it; through a link it
// writes the file the link names.
TEST_F(CommandsTest, RenderToDiskRefusesWhatIsNoPlainFileAndWritesThroughLinks) {
    AddModel();
    const QString fifo = path("fifo.wav");
    // Opening a FIFO to write normally blocks until someone reads from it, so the command has to
    // check the kind of file before it opens it, or this test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    dialogAnswers.push_back(fifo);
    frame->dispatchCommand(kRenderDisk);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains("not a regular file")) << boxes[0].text.toStdString();
    // Still there and still no regular file, so it was not replaced by a wave either.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());

    // The target does not exist yet: the link dangles until the command writes real.wav through
    // it.
    ASSERT_TRUE(QFile::link(path("real.wav"), path("link.wav")));
    dialogAnswers.push_back(path("link.wav"));
    frame->dispatchCommand(kRenderDisk);
    // The one box is still that of the FIFO; the link adds none.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(QFileInfo(path("link.wav")).isSymLink());
    // The single play belongs to the link, so the refused FIFO played nothing.
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(ReadFile(path("real.wav")), plays[0].bytes);
}

} // namespace
} // namespace kymata
