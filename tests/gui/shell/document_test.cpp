// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's document: New, Save, Open through real files, the close
// query, foreign and damaged files, failed saves, the toggles, Info, printing.
#include "tests/gui/shell/shell_fixture.h"

#include "core/analysis/mode_report.h"
#include "core/model/model_file.h"
#include "gui/model/info_dialog.h"
#include "gui/view3d/view3d_window.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>

#include <limits>

namespace kymata {
namespace {

using namespace testing;

// Takes documents through their whole life with real files: creating, saving, opening, closing,
// printing, and the failures in between. The fixture plays the user: answers and dialogAnswers are
// queued before the step that asks, while boxes and dialogTemplates record what was asked.
// settle() lets pending events run, so that closed windows are really gone before they are
// counted. The helper adds two masses and a link as one undoable change, in the order snapshot,
// edit, notification, and leaves the document modified.
void AddString(EditorWindow& doc) {
    doc.takeUndoSnapshot();
    Mass a = NewMass(36, 36, true);
    Mass b = NewMass(84, 36, false);
    b.z0 = 2.5;
    doc.model().masses.insert(a);
    doc.model().masses.insert(b);
    // The ends are fixed numbers, so a second call on the same document adds another link between
    // masses 0 and 1.
    doc.model().links.insert(NewLink(0, 1, doc.settings().defaultCurve));
    doc.settings().outputLeft = 1;
    doc.documentChanged();
}

TEST_F(ShellTest, NewSaveOpenRoundTripThroughRealFiles) {
    frame->show();
    frame->dispatchCommand(24339);
    EditorWindow* doc = activeDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->fileName(), "Untitled");
    EXPECT_EQ(doc->windowTitle(), "Untitled");
    EXPECT_FALSE(doc->isModified());
    // A fresh document is unmodified and still needs a render; the two flags are independent.
    EXPECT_TRUE(doc->needsRender());
    EXPECT_EQ(doc->settings(), SettingsBlock{});
    AddString(*doc);
    EXPECT_TRUE(doc->isModified());

    // Save of an untitled document asks for a name with the save template.
    const QString file = path("String.kym");
    // Must be queued first, because the file dialog is answered while the command runs.
    dialogAnswers.push_back(file);
    frame->dispatchCommand(103);
    EXPECT_EQ(dialogTemplates(), std::vector<int>{32513});
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(doc->fileName(), file);
    EXPECT_EQ(doc->windowTitle(), file);
    EXPECT_TRUE(boxes.empty());

    // A second Save writes under the same name without a dialog.
    AddString(*doc);
    frame->dispatchCommand(103);
    // The count is still 1, so the second save asked for no name.
    EXPECT_EQ(dialogTemplates().size(), 1u);
    EXPECT_FALSE(doc->isModified());

    dialogAnswers.push_back(file);
    frame->dispatchCommand(102);
    EXPECT_EQ(dialogTemplates().back(), 32512);
    // Opening a file that is already open gives a second window instead of bringing the first one
    // forward.
    ASSERT_EQ(windows().size(), 2);
    EditorWindow* opened = activeDocument();
    ASSERT_NE(opened, doc);
    EXPECT_EQ(opened->fileName(), file);
    EXPECT_EQ(opened->model(), doc->model());
    EXPECT_EQ(opened->settings(), doc->settings());
    EXPECT_FALSE(opened->isModified());
    // Loading is not an undoable step, so a freshly opened document has nothing to take back.
    EXPECT_FALSE(opened->undoAvailable());
    EXPECT_TRUE(opened->needsRender());

    // Cancelling Open changes nothing.
    frame->dispatchCommand(102);
    // No answer was left in the queue this time, which stands for a cancelled dialog.
    EXPECT_EQ(windows().size(), 2);
}

// One way of answering the save question and what must follow. The field written is looked at only
// when a file name is given, since without one there is no path to check.
struct CloseCase {
    const char* name;
    QMessageBox::StandardButton answer;
    const char* saveAsAnswer; // for the untitled document; "" cancels
    bool closes;
    bool written;
};

class CloseQueryTest : public ShellTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQueryTest, AnswersDecide) {
    const CloseCase c = GetParam();
    frame->show();
    EditorWindow* doc = frame->newDocument();
    AddString(*doc);
    answers.push_back(c.answer);
    // An answer is queued in each case, even where No or Cancel means that no file dialog should
    // come up. The null string stands for cancelling the dialog.
    if (*c.saveAsAnswer)
        dialogAnswers.push_back(path(c.saveAsAnswer));
    else
        dialogAnswers.push_back(QString());
    // The editor's parent is its MDI window. QPointer turns null when that window is deleted, so
    // the test can ask about it afterwards.
    QPointer<QMdiSubWindow> window = static_cast<QMdiSubWindow*>(doc->parentWidget());
    window->close();
    settle();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Do you want to save?");
    EXPECT_EQ(boxes[0].caption, "Untitled has changed");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The window must be gone exactly when the case says so; a Yes whose file dialog is cancelled
    // counts as not closing.
    EXPECT_EQ(window.isNull(), c.closes);
    if (*c.saveAsAnswer) {
        EXPECT_EQ(QFile::exists(path(c.saveAsAnswer)), c.written);
    }
    // The application's editor count must follow: from 1 to 0 if the window went, otherwise still
    // 1.
    EXPECT_EQ(App().openEditorCount, c.closes ? 0 : 1);
}

// The last argument names each case after its first field. gtest allows only letters, digits and
// underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(
    Answers, CloseQueryTest,
    ::testing::Values(CloseCase{"YesSaves", QMessageBox::Yes, "saved.kym", true, true},
                      CloseCase{"YesButSaveAsCancelled", QMessageBox::Yes, "", false, false},
                      CloseCase{"NoDiscards", QMessageBox::No, "", true, false},
                      CloseCase{"CancelKeeps", QMessageBox::Cancel, "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, ExitAsksEveryChangedDocumentAndCancelKeepsAll) {
    frame->show();
    AddString(*frame->newDocument());
    frame->newDocument(); // unchanged: not asked
    AddString(*frame->newDocument());
    // One answer for each changed document, in the order they are asked.
    answers = {QMessageBox::No, QMessageBox::Cancel};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(boxes.size(), 2u);
    // The first document was answered with No, yet it stays as well: one Cancel calls off the
    // whole exit before a window is closed.
    EXPECT_EQ(windows().size(), 3);
    EXPECT_TRUE(frame->isVisible());

    // The first round used up both answers, so the second attempt needs new ones.
    answers = {QMessageBox::No, QMessageBox::No};
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(App().openEditorCount, 0);
}

TEST_F(ShellTest, BusyRenderRefusesToCloseSilently) {
    EditorWindow* doc = frame->newDocument();
    AddString(*doc);
    App().busyRendering = true;
    // The document is modified, so a question would be due. The refusal has to come first, or a
    // box would be recorded.
    EXPECT_FALSE(doc->canClose());
    // The flag belongs to the whole application, so it is reset before the fixture closes its
    // window.
    App().busyRendering = false;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellTest, ForeignFileShowsTheErrorAndLeavesNoWindow) {
    QFile foreign(path("notes.kym"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("This is a shopping list, not a model. Milk, bread, strings.\n");
    foreign.close();
    EditorWindow* doc = frame->openDocument(path("notes.kym"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File was not generated from: Kymata V2.0");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    // A refused file gives a null pointer, so callers must check the result before using it.
    EXPECT_EQ(doc, nullptr);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(App().openEditorCount, 0);
    // With no document open, Save has nothing to act on and is disabled.
    EXPECT_FALSE(frame->action(103)->isEnabled());
}

TEST_F(ShellTest, DamagedOrMissingFileSaysWhyAndLeavesNoWindow) {
    // A model file cut short after its header.
    EditorWindow* good = frame->newDocument();
    AddString(*good);
    // Writing a whole file first gives real content to cut; only its first 60 bytes go into the
    // second file.
    ASSERT_TRUE(good->writeTo(path("whole.kym")));
    QFile whole(path("whole.kym"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(path("cut.kym"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(60));
    cut.close();

    // A damaged and a missing file are held to the same rule: one error box that contains the full
    // path.
    for (const QString name : {"cut.kym", "missing.kym"}) {
        boxes.clear();
        EXPECT_EQ(frame->openDocument(path(name)), nullptr) << name.toStdString();
        EXPECT_EQ(windows().size(), 1) << name.toStdString(); // the good one
        ASSERT_EQ(boxes.size(), 1u) << name.toStdString();
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_TRUE(boxes[0].text.contains(path(name))) << boxes[0].text.toStdString();
    }
}

// A file with a number the engine cannot compute with is refused, naming the
// element, as a damaged one is.
TEST_F(ShellTest, HostileNumbersAreRefusedNamingTheElement) {
    EditorWindow* good = frame->newDocument();
    AddString(*good);
    // Set directly in the model, past the dialogs. Writing still succeeds, so it is on opening
    // that the number is caught.
    good->model().links[0].stiffness = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(good->writeTo(path("hostile.kym")));
    boxes.clear();
    EXPECT_EQ(frame->openDocument(path("hostile.kym")), nullptr);
    EXPECT_EQ(windows().size(), 1); // the one that wrote it
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    // The number in the message is the link's index in the model, here links[0].
    EXPECT_TRUE(boxes[0].text.contains("Link 0: stiffness must be a finite number"))
        << boxes[0].text.toStdString();
}

TEST_F(ShellTest, FailedSaveIsReportedAndTheDocumentStaysChanged) {
    EditorWindow* doc = frame->newDocument();
    AddString(*doc);
    ASSERT_TRUE(doc->writeTo(path("first.kym")));
    // Changes the document again after the good save, so there is something unsaved that the
    // failed save could wrongly mark as saved.
    AddString(*doc);
    EXPECT_FALSE(doc->writeTo(path("no-such-folder/second.kym")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(doc->isModified());
    // A failed save must not take over the new name, or the next Save would go to a path that
    // never worked.
    EXPECT_EQ(doc->fileName(), path("first.kym"));

    // Yes to the close query with a save that fails keeps the window open.
    EditorWindow* untitled = frame->newDocument();
    AddString(*untitled);
    boxes.clear();
    answers.push_back(QMessageBox::Yes);
    dialogAnswers.push_back(path("no-such-folder/third.kym"));
    QPointer<QMdiSubWindow> window = static_cast<QMdiSubWindow*>(untitled->parentWidget());
    window->close();
    settle();
    // Stops here if the window is gone, because the checks below use the editor inside it.
    ASSERT_FALSE(window.isNull());
    // One box is the save question, the other the report that the save failed.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(untitled->isModified());
    EXPECT_EQ(untitled->fileName(), "Untitled");
}

TEST_F(ShellTest, SaveAsClosesTheDocumentsViewsFirst) {
    EditorWindow* doc = frame->newDocument();
    EditorWindow* other = frame->newDocument();
    auto* view = new RecordingChild;
    view->setWindowTitle("3D-View from: Untitled");
    QPointer<QMdiSubWindow> viewWindow = frame->addChild(view);
    auto* otherView = new RecordingChild;
    QPointer<QMdiSubWindow> otherWindow = frame->addChild(otherView);
    // Registration ties a view to its document. Both views lie in the same frame, but only the one
    // registered with doc goes when doc is saved under a new name.
    doc->registerView(view);
    other->registerView(otherView);
    dialogAnswers.push_back(path("named.kym"));
    EXPECT_TRUE(doc->saveAs());
    settle();
    EXPECT_TRUE(viewWindow.isNull());
    EXPECT_FALSE(otherWindow.isNull());
    // A document that goes takes its views along.
    delete other->parentWidget();
    settle();
    EXPECT_TRUE(otherWindow.isNull());
}

TEST_F(ShellTest, RealThreeDViewsGoBeforeTheirDocument) {
    frame->show();
    EditorWindow* doc = frame->newDocument();
    AddString(*doc);
    // Captures doc by reference, so after doc is reassigned below it makes views of the new
    // document. Nothing is registered by hand here: handing the document to Create has to be
    // enough.
    auto makeView = [&] {
        View3dWindow* view =
            View3dWindow::Create(doc, doc->fileName(), doc->model(), doc->settings(), {});
        // An EXPECT, since the lambda returns a value and ASSERT could not be used in it.
        EXPECT_NE(view, nullptr);
        return QPointer<QMdiSubWindow>(frame->addChild(view));
    };
    QPointer<QMdiSubWindow> first = makeView();
    // The view is the active child now: its commands reach it, the others
    // the frame.
    settle();
    // The cast below relies on this: the active child has to be the view and not the editor.
    ASSERT_EQ(frame->activeChildWidget(), first->widget());
    auto* view = static_cast<View3dWindow*>(first->widget());
    EXPECT_FALSE(view->animate());
    frame->dispatchCommand(908);
    EXPECT_TRUE(view->animate());
    frame->dispatchCommand(24339);
    // The view is active and the frame still carries out New, giving a second editor.
    EXPECT_EQ(App().openEditorCount, 2);
    // Removes the extra document again, then makes the view active so that saveAs runs with the
    // view in front.
    delete windows().last();
    frame->mdiArea()->setActiveSubWindow(first);
    dialogAnswers.push_back(path("with-view.kym"));
    EXPECT_TRUE(doc->saveAs());
    // Checked without settle(): the view has to be deleted during saveAs, not at some later turn
    // of the event loop.
    EXPECT_TRUE(first.isNull());

    QPointer<QMdiSubWindow> second = makeView();
    delete doc->parentWidget(); // the document goes without a question
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(windows().isEmpty());

    // Closing through the close box and the frame's exit, too.
    doc = frame->newDocument();
    QPointer<QMdiSubWindow> third = makeView();
    static_cast<QMdiSubWindow*>(doc->parentWidget())->close();
    settle();
    EXPECT_TRUE(third.isNull());
    doc = frame->newDocument();
    QPointer<QMdiSubWindow> fourth = makeView();
    // Destroys the whole frame with a document and its view still open, the case where the order
    // of destruction matters most.
    frame.reset();
    EXPECT_TRUE(fourth.isNull());
}

TEST_F(ShellTest, TogglesChangeTheDocumentAndTheMenuAndCanBeUndone) {
    frame->show();
    EditorWindow* doc = frame->newDocument();
    settle();
    EXPECT_TRUE(frame->action(903)->isChecked());
    EXPECT_FALSE(frame->action(907)->isChecked());
    EXPECT_FALSE(frame->action(3000)->isEnabled());
    // Cleared so that the check below can show that a toggle does not ask for a new render.
    doc->setNeedsRender(false);
    frame->dispatchCommand(903);
    EXPECT_EQ(doc->settings().snapToGrid, 0);
    EXPECT_FALSE(frame->action(903)->isChecked());
    EXPECT_TRUE(doc->isModified());
    EXPECT_FALSE(doc->needsRender());
    EXPECT_TRUE(doc->undoAvailable());
    EXPECT_TRUE(frame->action(3000)->isEnabled());
    frame->dispatchCommand(907);
    EXPECT_EQ(doc->settings().showF0, 1);
    EXPECT_TRUE(frame->action(907)->isChecked());
    frame->dispatchCommand(907);
    EXPECT_EQ(doc->settings().showF0, 0);
    // Undo takes back one step. The last one set showF0 from 1 to 0, so it is 1 again, while the
    // earlier snapToGrid change stays at 0.
    EXPECT_TRUE(doc->document().undo());
    EXPECT_EQ(doc->settings().showF0, 1);
    EXPECT_EQ(doc->settings().snapToGrid, 0);
}

TEST_F(ShellTest, InfoShowsTheNumbersFundamentalAndStabilityAsTheCommandLineDoes) {
    EditorWindow* doc = frame->newDocument();
    AddString(*doc);
    AddString(*doc);
    QString masses, links, fundamental, stability;
    // Queues a reader for the next Info dialog. The strings are captured by reference, which holds
    // because dispatchCommand does not return until the dialog is accepted.
    auto answer = [&] {
        QTimer::singleShot(0, [&] {
            auto* info = qobject_cast<InfoDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(info, nullptr);
            // The labels are found by object name, which is the control's number as text.
            masses = info->findChild<QLabel*>("1000")->text();
            links = info->findChild<QLabel*>("1001")->text();
            fundamental = info->fundamentalText();
            stability = info->stabilityText();
            info->accept();
        });
    };
    answer();
    frame->dispatchCommand(904);
    // Two calls of the helper give 2 + 2 masses and 1 + 1 links.
    EXPECT_EQ(masses, "4");
    EXPECT_EQ(links, "2");
    const int rate = doc->settings().renderOptions.sampleRate;
    // Analysed at the document's own sample rate, since the expected texts come from this result
    // and have to match the dialog's word for word.
    const ModeAnalysis modes = AnalyseModes(doc->model(), doc->settings(), rate);
    EXPECT_EQ(fundamental.toStdString(), FundamentalReport(modes));
    EXPECT_EQ(stability.toStdString(), StabilityVerdict(modes));
    EXPECT_TRUE(stability.startsWith("stable at")) << stability.toStdString();
    // A number the engine cannot use is named instead.
    doc->model().masses[1].m = -1.0;
    // Each queued reader serves one dialog, so the second opening needs its own.
    answer();
    frame->dispatchCommand(904);
    EXPECT_EQ(fundamental, "none (Mass 1: m must be 0 or a positive number)");
    // With no analysis there is no verdict, and the text is empty rather than left over.
    EXPECT_EQ(stability, "");
}

TEST_F(ShellTest, PrintClearsTheSelectionAndWritesAPdf) {
    EditorWindow* doc = frame->newDocument();
    AddString(*doc);
    doc->model().masses[1].selected = 1;
    doc->model().links[0].selected = 1;
    doc->model().texts.insert(NewTextElement(40, 80));
    {
        // Paints the canvas once on an image with the viewport's font, so that the text element
        // has its screen size before printing. The block ends the painter before the image is
        // destroyed.
        QImage screen(doc->viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&screen);
        painter.setFont(doc->viewport()->font());
        doc->paintDocument(painter);
    }
    // A copy, not a reference, so that it keeps the sizes from before the print.
    const TextElement shown = doc->model().texts[0];
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("print.pdf"));
    EXPECT_TRUE(doc->printTo(printer));
    // The selection is cleared in the document itself, not just left off the page.
    EXPECT_EQ(doc->model().masses[1].selected, 0);
    EXPECT_EQ(doc->model().links[0].selected, 0);
    // The page shows the text at its canvas size, so its hit box stays.
    EXPECT_EQ(doc->model().texts[0].width, shown.width);
    EXPECT_EQ(doc->model().texts[0].height, shown.height);
    QFile pdf(path("print.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The first five bytes are the signature that opens a PDF file.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(ShellTest, CanvasScrollsInTenPixelUnitsOverAHundred) {
    EditorWindow* doc = frame->newDocument();
    EXPECT_EQ(doc->horizontalScrollBar()->maximum(), 100);
    EXPECT_EQ(doc->verticalScrollBar()->maximum(), 100);
    doc->horizontalScrollBar()->setValue(7);
    doc->verticalScrollBar()->setValue(3);
    // Each step of a scroll bar is 10 pixels: 7 gives 70 and 3 gives 30, so the end of the range,
    // 100, lies at 1000.
    EXPECT_EQ(doc->scrollOrigin(), QPoint(70, 30));
}

} // namespace
} // namespace kymata
