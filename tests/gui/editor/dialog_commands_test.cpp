// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's settings and DSP commands: default graph, render options,
// AD/DA, Render on DSP and the 3D view; their undo snapshots, flags, DSP
// calls and palette buttons.
#include "tests/gui/editor/commands_fixture.h"

#include "gui/dialogs/curve_dialog.h"
#include "gui/dialogs/render_options_dialog.h"
#include "gui/editor/tool_palette.h"
#include "tests/support/modal_answer.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kymata {
namespace {

using namespace testing;

// Dispatches the settings and DSP commands through the frame and checks the document's settings
// and flags, the signals meant for the DSP and the palette buttons. Dialogs are modal, so each
// answer is registered before the command that opens them; the AD/DA dialog is replaced by a
// runner function instead. Whether a DSP is present is a switch in the application state that the
// tests set themselves. The signals are recorded only from the moment a test connects to them.
constexpr int kDefaultGraph = 150;
constexpr int kRenderDsp = 802;
constexpr int kAdDa = 803;
constexpr int kRenderOptions = 804;
constexpr int kRender3dView = 810;

void Click(QWidget* control) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    // The assertion returns from this helper only. If the control is not a button, the failure is
    // recorded and the calling test goes on without a click.
    ASSERT_NE(button, nullptr);
    button->click();
}

class DialogCommandsTest : public CommandsTest {
protected:
    // Records the DSP calls the window makes, in order.
    void RecordDspCalls() {
        // All three signals append to one list, which lets a test compare their order as well as
        // their number.
        QObject::connect(frame.get(), &MainWindow::modelToDsp, frame.get(),
                         [this](const Document&) { dsp.push_back("model"); });
        QObject::connect(frame.get(), &MainWindow::curveTableToDsp, frame.get(),
                         [this](const Document&) { dsp.push_back("curve"); });
        QObject::connect(frame.get(), &MainWindow::converterSettingsToDsp, frame.get(),
                         [this](const Document&) { dsp.push_back("converter"); });
    }
    // Null if the frame's palette is of another type, so tests assert it before relying on a
    // button state.
    ToolPalette* palette() const { return qobject_cast<ToolPalette*>(frame->toolPalette()); }

    std::vector<std::string> dsp;
};

// A dialog cancelled changes nothing: the toggle before it is still what Undo
// takes back. The AD/DA dialog sends every change at once, so it takes its
// snapshot first and leaves the state before it as the undo state.
struct CancelCase {
    const char* name;
    int command;
    bool modified; // the command marks the document changed even so
};

class CancelledDialogTest : public DialogCommandsTest,
                            public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledDialogTest, ReplacesTheUndoStateAndChangesNothingElse) {
    const CancelCase& c = GetParam();
    // Without a DSP the AD/DA command stops at a warning and never reaches its dialog.
    App().dspPresent = true;
    RecordDspCalls();
    bool converterAsked = false;
    // Returning false means Cancel. The settings passed in are left untouched, so the comparison
    // with the earlier settings holds for this case too.
    SetConverterDialogRunner([&](QWidget*, ConverterSettings&) {
        converterAsked = true;
        return false;
    });
    ModalAnswer answer;
    answer.OnDialog([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });

    // Snap to grid goes from 1 to 0 and leaves an undo state holding 1. That state tells the two
    // kinds of command apart at the end.
    doc->toggleSnapToGrid();
    ASSERT_EQ(doc->settings().snapToGrid, 0);
    // The toggle has changed the document, so both flags are cleared to show only what the
    // dispatched command does.
    doc->document().setModified(false);
    doc->setNeedsRender(false);
    const SettingsBlock before = doc->settings();

    frame->dispatchCommand(c.command);
    EXPECT_EQ(doc->settings(), before);
    EXPECT_EQ(doc->isModified(), c.modified);
    EXPECT_FALSE(doc->needsRender());
    EXPECT_TRUE(dsp.empty());
    if (c.command == kAdDa) {
        EXPECT_TRUE(converterAsked);
    }

    ASSERT_TRUE(doc->undoAvailable());
    ASSERT_TRUE(doc->document().undo());
    // For the default graph and the render options the undo state is still the one from the
    // toggle, and undo gives 1. AD/DA took its own snapshot after the toggle, when the value was
    // already 0, so undo gives 0.
    EXPECT_EQ(doc->settings().snapToGrid, c.modified ? 0 : 1);
    EXPECT_TRUE(answer.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, CancelledDialogTest,
                         ::testing::Values(CancelCase{"DefaultGraph", kDefaultGraph, false},
                                           CancelCase{"RenderOptions", kRenderOptions, false},
                                           CancelCase{"AdDa", kAdDa, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogCommandsTest, DefaultGraphOkMarksModifiedAndSendsCurveThenModel) {
    RecordDspCalls();
    doc->setNeedsRender(false);
    ModalAnswer answer;
    // Minus one is not the expected kind, so the check after the command also proves that the
    // dialog was opened.
    int kind = -1;
    answer.OnDialog([&](QWidget* dialog) {
        auto* bow = qobject_cast<CurveDialog*>(dialog);
        ASSERT_NE(bow, nullptr);
        kind = bow->Kind();
        // The zero button flattens the curve, which is why every point of the default curve is
        // expected at y 0 after OK.
        Click(bow->Control(CurveDialog::kIdZero));
        Click(bow->Control(CurveDialog::kIdOk));
    });
    frame->dispatchCommand(kDefaultGraph);
    EXPECT_EQ(kind, 0);
    for (const CurvePoint& p : doc->settings().defaultCurve.points)
        EXPECT_EQ(p.y, 0);
    EXPECT_TRUE(doc->isModified());
    // The links keep their own curves: the sound has not changed.
    EXPECT_FALSE(doc->needsRender());
    // The curve has to go out before the model, and each exactly once.
    EXPECT_EQ(dsp, (std::vector<std::string>{"curve", "model"}));
}

TEST_F(DialogCommandsTest, RenderOptionsOkMarksModifiedAndNeedsRender) {
    doc->setNeedsRender(false);
    ModalAnswer answer;
    answer.OnDialog([](QWidget* dialog) {
        auto* ropt = qobject_cast<RenderOptionsDialog*>(dialog);
        ASSERT_NE(ropt, nullptr);
        auto* length = qobject_cast<QLineEdit*>(ropt->Control(RenderOptionsDialog::kIdLength));
        ASSERT_NE(length, nullptr);
        // The field is only filled in here; the value reaches the document through the OK click.
        length->setText(QStringLiteral("1.5"));
        Click(ropt->Control(RenderOptionsDialog::kIdOk));
    });
    frame->dispatchCommand(kRenderOptions);
    EXPECT_DOUBLE_EQ(doc->settings().renderOptions.renderLength, 1.5);
    EXPECT_TRUE(doc->isModified());
    EXPECT_TRUE(doc->needsRender());
    EXPECT_TRUE(doc->undoAvailable());
}

TEST_F(DialogCommandsTest, RenderOnEveryClickCanOnlyBeChangedWithADsp) {
    for (bool present : {false, true}) {
        App().dspPresent = present;
        ModalAnswer answer;
        // Starts as the opposite of the expected value, so a dialog that never opened makes the
        // check fail.
        bool enabled = !present;
        answer.OnDialog([&](QWidget* dialog) {
            auto* ropt = qobject_cast<RenderOptionsDialog*>(dialog);
            ASSERT_NE(ropt, nullptr);
            enabled = ropt->Control(RenderOptionsDialog::kIdRenderOnClick)->isEnabled();
            // Rejecting closes the dialog and keeps the document as it was for the second round.
            ropt->reject();
        });
        frame->dispatchCommand(kRenderOptions);
        EXPECT_EQ(enabled, present) << "DSP present: " << present;
    }
}

TEST_F(DialogCommandsTest, AdDaWithoutDspSaysSoAndTakesNoSnapshot) {
    bool asked = false;
    // The assignment also yields true, so the runner would answer OK if it were called.
    SetConverterDialogRunner([&](QWidget*, ConverterSettings&) { return asked = true; });
    frame->dispatchCommand(kAdDa);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "DSP ist nicht OK !");
    EXPECT_EQ(boxes[0].caption, "Fehler");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(doc->undoAvailable());
    EXPECT_FALSE(doc->isModified());
}

TEST_F(DialogCommandsTest, AdDaEditsTheDocumentsSettingsAndSendsThemOnOk) {
    App().dspPresent = true;
    RecordDspCalls();
    for (bool ok : {false, true}) {
        // Keeps the address of the settings the dialog was given, to show that they are the
        // document's own and not a copy.
        ConverterSettings* edited = nullptr;
        SetConverterDialogRunner([&](QWidget*, ConverterSettings& s) {
            edited = &s;
            // The volume is written even in the cancelled round. It stays at -10 there because
            // cancelling does not restore the old value; only the sending depends on OK.
            s.volume = ok ? -20 : -10;
            return ok;
        });
        dsp.clear();
        // The flag is cleared each round, so both Cancel and OK have to set it again.
        doc->document().setModified(false);
        frame->dispatchCommand(kAdDa);
        // No working copy: what the dialog showed is in the document.
        EXPECT_EQ(edited, &doc->settings().converterSettings);
        EXPECT_EQ(doc->settings().converterSettings.volume, ok ? -20 : -10);
        EXPECT_EQ(dsp, ok ? std::vector<std::string>{"converter"} : std::vector<std::string>{});
        EXPECT_TRUE(doc->isModified());
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DialogCommandsTest, RenderOnDspNeedsTheDspAndAMassAndHoldsButton12) {
    bool pressedWhileSending = false;
    int sent = 0;
    // The slot runs while the signal is being emitted, so it sees the button as it is during the
    // sending and not afterwards.
    QObject::connect(frame.get(), &MainWindow::modelToDsp, frame.get(), [&](const Document&) {
        ++sent;
        pressedWhileSending = palette() && palette()->isPressed(12);
    });
    // Three refusals are tried: with neither DSP nor mass, with a DSP but no mass, and with masses
    // but no DSP. None of them may send the model.
    frame->dispatchCommand(kRenderDsp); // no DSP, no mass
    App().dspPresent = true;
    frame->dispatchCommand(kRenderDsp); // no mass
    EXPECT_EQ(sent, 0);
    AddModel();
    App().dspPresent = false;
    frame->dispatchCommand(kRenderDsp);
    EXPECT_EQ(sent, 0);
    App().dspPresent = true;
    frame->dispatchCommand(kRenderDsp);
    EXPECT_EQ(sent, 1);
    ASSERT_NE(palette(), nullptr);
    EXPECT_TRUE(pressedWhileSending);
    // The board plays the model now: the button stays down until 802 again stops it.
    EXPECT_TRUE(palette()->isPressed(12));
    // While the button is down the same command means stop: it releases the button and sends
    // nothing, so the count stays at 1.
    frame->dispatchCommand(kRenderDsp);
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(palette()->isPressed(12));
    EXPECT_FALSE(doc->isModified());
}

TEST_F(DialogCommandsTest, RenderCommandsHoldTheirButtonWhilePlaying) {
    AddModel();
    ASSERT_NE(palette(), nullptr);
    for (auto [command, button] : {std::pair{806, 14}, std::pair{805, 13}}) {
        bool pressed = false;
        // The fixture's player calls this function in the middle of a play, the only moment when
        // the button should be down. The button number is captured by an explicit copy because it
        // comes from a structured binding.
        whilePlaying = [&, button = button] { pressed = palette()->isPressed(button); };
        // Queued for a command that asks for a file name. Clearing the list after the dispatch
        // keeps an unused answer from reaching the next round.
        dialogAnswers.push_back(path("out.WAV"));
        frame->dispatchCommand(command);
        dialogAnswers.clear();
        EXPECT_TRUE(pressed) << command;
        EXPECT_FALSE(palette()->isPressed(button)) << command;
    }
    // The RAM button shows whether the sound needs a render.
    EXPECT_FALSE(palette()->showsNeedsRender());
    doc->takeUndoSnapshot();
    doc->documentChanged();
    EXPECT_TRUE(palette()->showsNeedsRender());
}

TEST_F(DialogCommandsTest, Render3dViewOpensAViewOfTheDocument) {
    AddModel();
    const int before = static_cast<int>(frame->mdiArea()->subWindowList().size());
    frame->dispatchCommand(kRender3dView);
    const QList<QMdiSubWindow*> windows = frame->mdiArea()->subWindowList();
    ASSERT_EQ(static_cast<int>(windows.size()), before + 1);
    // The list is in order of creation, so the last window is the new view.
    EXPECT_EQ(windows.last()->widget()->windowTitle(), "3D-View from: Untitled");
    ASSERT_NE(palette(), nullptr);
    // Opening the view is a single action, so its button must not stay down.
    EXPECT_FALSE(palette()->isPressed(15));
}

} // namespace
} // namespace kymata
