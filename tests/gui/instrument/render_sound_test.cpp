// SPDX-License-Identifier: GPL-3.0-or-later
// What a render does around the engine: the warning before it when the
// network would explode, and the Sound window after it, whose spectrum must
// ring where the modes say.
#include "core/analysis/modes.h"
#include "core/analysis/stable_stiffness.h"
#include "core/engine/simulation.h"
#include "gui/app/command_ids.h"
#include "gui/app/live_commands.h"
#include "gui/instrument/frequency_levels.h"
#include "gui/instrument/frequency_view.h"
#include "gui/instrument/instrument_window.h"
#include "gui/instrument/live_player.h"
#include "gui/instrument/sound_window.h"
#include "tests/gui/instrument/live_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>

#include <algorithm>

namespace kymata {
namespace {

using namespace testing;

using namespace cmd;

class RenderSoundTest : public LiveTest {};

// The loudest bin within two bins of hz, and how far above the spectrum's
// median it stands.
double PeakAbove(const FrequencyLevels& s, double hz, double* at) {
    const auto centre = std::size_t(std::lround(hz / s.binHz));
    std::size_t best = centre;
    for (std::size_t b = centre - 2; b <= centre + 2; ++b)
        if (s.db[b] > s.db[best]) best = b;
    std::vector<float> sorted(s.db.begin() + 1, s.db.end());
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    *at = best * s.binHz;
    return s.db[best] - sorted[sorted.size() / 2];
}

TEST_F(RenderSoundTest, TheSoundWindowShowsTheRenderWithItsModesWhereItRings) {
    AddTwoMassString();
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    SoundWindow* sound = SoundWindowOf(*doc, *frame);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->windowTitle(), QStringLiteral("Sound - Untitled"));
    // The document is still the one the keys go to, and the sound is current.
    EXPECT_EQ(frame->activeChildWidget(), doc);
    EXPECT_FALSE(doc->needsRender());
    EXPECT_EQ(sound->sound().frames(), 22050);

    const ModeAnalysis modes = AnalyseModes(doc->model(), doc->settings(), 44100);
    ASSERT_EQ(modes.frequenciesHz.size(), 2u);
    EXPECT_EQ(sound->spectrum()->modes(), modes.frequenciesHz);
    EXPECT_TRUE(sound->infoText().contains(
        QStringLiteral("Fundamental: %1 Hz").arg(modes.fundamentalHz, 0, 'f', 2)))
        << sound->infoText().toStdString();
    // The rendered file rings at both predicted modes, well above the rest.
    const FrequencyLevels left = ComputeSpectrum(sound->sound().left, 44100);
    for (double hz : modes.frequenciesHz) {
        double at = 0.0;
        EXPECT_GT(PeakAbove(left, hz, &at), 30.0) << hz;
        EXPECT_NEAR(at, hz, 1.5 * left.binHz) << hz;
    }
    QSignalSpy ready(sound, &SoundWindow::spectrumReady);
    if (!sound->spectrum()->hasSpectra()) {
        ASSERT_TRUE(ready.wait(10000));
    }
    EXPECT_EQ(sound->spectrum()->markerPixels().size(), 2u);

    // The next render of the document refreshes the same window.
    doc->takeUndoSnapshot();
    doc->settings().renderOptions.renderLength = 0.25;
    doc->documentChanged(true);
    frame->dispatchCommand(kRenderRam);
    EXPECT_EQ(SoundWindowOf(*doc, *frame), sound);
    EXPECT_EQ(sound->sound().frames(), 11025);
    // The sound goes with its document.
    QPointer<SoundWindow> gone(sound);
    doc->approveClose();
    delete doc->parentWidget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(RenderSoundTest, ReturnInTheInstrumentWindowKeepsItInFront) {
    // Render to RAM from the Instrument window renders its document; the first
    // Sound window opens beside them and the window the user plays in stays
    // the active one, not hidden behind the document.
    AddTwoMassString();
    frame->dispatchCommand(kInstrument);
    InstrumentWindow* window = InstrumentWindowOf(*frame);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(frame->activeChildWidget(), window);
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(plays.size(), 1u);
    ASSERT_NE(SoundWindowOf(*doc, *frame), nullptr);
    EXPECT_EQ(frame->activeChildWidget(), window);
    EXPECT_FALSE(doc->needsRender());
}

TEST_F(RenderSoundTest, AnUnstableNetworkIsRenderedOnlyWhenTheUserSaysSo) {
    AddTwoMassString();
    doc->model().links[1].stiffness = 1e6; // the one link that explodes
    doc->settings().renderOptions.sampleRate = 20000;
    const ModeAnalysis modes = AnalyseModes(doc->model(), doc->settings(), 20000);
    ASSERT_FALSE(modes.stable);
    answers = {QMessageBox::Cancel};
    frame->dispatchCommand(kRenderRam);
    ASSERT_EQ(boxes.size(), 1u);
    const Box& box = boxes[0];
    EXPECT_EQ(box.caption, QStringLiteral("Render"));
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::Retry | QMessageBox::Cancel);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("The network is unstable at 20000 Hz")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Stiffest link: link %1").arg(modes.stiffestLink)))
        << box.text.toStdString();
    EXPECT_TRUE(
        box.text.contains(QStringLiteral("stiffest mass: mass %1").arg(modes.stiffestMass)));
    EXPECT_TRUE(box.text.contains(
        QStringLiteral("The lowest stable sample rate is %1 Hz.")
            .arg(static_cast<long long>(std::floor(modes.minStableSampleRate)) + 1)));
    // The advice can be followed: the stiffness that is stable at this rate.
    const std::optional<double> stiffness = StableStiffness(doc->model(), doc->settings(), modes);
    ASSERT_TRUE(stiffness);
    EXPECT_TRUE(box.text.contains(
        QStringLiteral("At 20000 Hz link %1 is stable with a stiffness of at most %2 N/m")
            .arg(modes.stiffestLink)
            .arg(*stiffness, 0, 'g', 4)))
        << box.text.toStdString();
    Model softened = doc->model();
    softened.links[modes.stiffestLink].stiffness = QString::number(*stiffness, 'g', 4).toDouble();
    EXPECT_TRUE(AnalyseModes(softened, doc->settings(), 20000).stable);
    // Cancelled: nothing rendered or played, the culprits selected, the next
    // Return asks again.
    EXPECT_TRUE(plays.empty());
    EXPECT_EQ(SoundWindowOf(*doc, *frame), nullptr);
    EXPECT_TRUE(doc->needsRender());
    EXPECT_FALSE(App().busyRendering);
    EXPECT_TRUE(doc->model().links[modes.stiffestLink].selected);
    EXPECT_TRUE(doc->model().masses[modes.stiffestMass].selected);

    // The box's own button selects them, without rendering.
    doc->document().deselectAll();
    answers = {QMessageBox::Retry};
    frame->dispatchCommand(kRenderRam);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(plays.empty());
    EXPECT_TRUE(doc->model().links[modes.stiffestLink].selected);
    EXPECT_TRUE(doc->model().masses[modes.stiffestMass].selected);

    answers = {QMessageBox::Yes};
    frame->dispatchCommand(kRenderRam);
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(plays.size(), 1u);

    // Render to Disk asks too; cancelled, nothing is copied.
    const QString target = path(QStringLiteral("out.wav"));
    fileAnswer = target;
    answers = {QMessageBox::Cancel};
    frame->dispatchCommand(kRenderDisk);
    EXPECT_EQ(boxes.size(), 4u);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(RenderSoundTest, TheInstrumentCommandWarnsOpensAndFollowsTheDocument) {
    AddTwoMassString(1e6);
    answers = {QMessageBox::Cancel};
    frame->dispatchCommand(kInstrument);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Instrument"));
    EXPECT_EQ(InstrumentWindowOf(*frame), nullptr);

    for (int i = 0; i < doc->model().links.count(); ++i)
        doc->model().links[i].stiffness = 0.3;
    frame->dispatchCommand(kInstrument);
    EXPECT_EQ(boxes.size(), 1u);
    InstrumentWindow* window = InstrumentWindowOf(*frame);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->document(), doc);
    EXPECT_EQ(frame->activeChildWidget(), window);
    // Again: the same window.
    frame->dispatchCommand(kInstrument);
    EXPECT_EQ(InstrumentWindowOf(*frame), window);
    // Another document made active is the one played.
    EditorWindow* second = frame->newDocument();
    EXPECT_EQ(window->document(), second);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Instrument - Untitled"));
    // With the documents closed there is nothing to play.
    for (EditorWindow* d : {second, doc}) {
        d->approveClose();
        delete d->parentWidget();
    }
    doc = nullptr;
    EXPECT_EQ(window->document(), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Instrument"));
    EXPECT_EQ(window->player().model(), nullptr);
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("No document to play")));
}

} // namespace
} // namespace kymata
