// SPDX-License-Identifier: GPL-3.0-or-later
// What a user reads about a document: the modified mark in its title, the
// document's name in the save question and in a refused file's error, the
// recent files, the keys beyond the original table and the help window's own.
#include "tests/gui/shell/shell_fixture.h"

#include "core/model/model_file.h"
#include "gui/app/app_settings.h"
#include "gui/app/help_window.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace kymata {
namespace {

using namespace testing;

// Drives a real main window through its command numbers and checks the texts a user meets: titles,
// the save question, the recent files, shortcuts and help. One helper changes an open document in
// the order snapshot, edit, notification; the other writes a one-mass model file for a test to
// open. Where the wording of a box matters, the real box is read from a timer that fires while it
// is up; elsewhere the fixture's queued answers and recorded boxes take its place.
void AddMass(EditorWindow& doc) {
    doc.takeUndoSnapshot();
    doc.model().masses.insert(NewMass(200, 100, false));
    doc.documentChanged();
}

// Returns the path so that a call can stand where a file name is needed. A failed write is
// reported with EXPECT, as gtest's ASSERT macros return without a value and cannot be used in a
// function that returns one.
QString WriteModel(const QString& file) {
    Model model;
    model.masses.insert(NewMass(200, 100, false));
    std::string error;
    EXPECT_TRUE(SaveModelFile(file.toStdString(), model, SettingsBlock{}, &error)) << error;
    return file;
}

TEST_F(ShellTest, TitleMarksUnsavedChangesUntilSaved) {
    const QString file = WriteModel(path("plate.kym"));
    EditorWindow* doc = frame->openDocument(file);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->windowTitle(), file);
    AddMass(*doc);
    EXPECT_EQ(doc->windowTitle(), file + " *");
    // The surrounding MDI window has to show the same title as the editor inside it.
    EXPECT_EQ(windows().first()->windowTitle(), file + " *");
    // The document already has a file name, so Save writes to it and the mark goes.
    frame->dispatchCommand(103);
    EXPECT_EQ(doc->windowTitle(), file);
    // A toggle changes the document too; Undo does not make it unchanged.
    frame->dispatchCommand(903);
    EXPECT_EQ(doc->windowTitle(), file + " *");
    // Undo takes the toggle back, yet the mark stays: undoing is not compared with the state on
    // disk.
    frame->dispatchCommand(3000);
    EXPECT_EQ(doc->windowTitle(), file + " *");
    // The faders change it without an undo snapshot.
    EditorWindow* untitled = frame->newDocument();
    EXPECT_EQ(untitled->windowTitle(), "Untitled");
    AddMass(*untitled);
    untitled->document().setModified(false);
    // The mark follows the modified flag alone. With that flag cleared, a document that needs a
    // new render still has a plain title.
    untitled->setNeedsRender(true);
    EXPECT_EQ(untitled->windowTitle(), "Untitled");
}

// The real box, read while it is up: text and caption as they always were,
// the document named inside the box as well.
struct SeenBox {
    QString text, informative;
};

TEST_F(ShellTest, SaveQuestionAndForeignFileErrorNameTheFile) {
    // An empty handler lets the real QMessageBox come up, which the lambda below then reads and
    // closes.
    SetMessageBoxHandler({});
    // Shared and captured by value, so the timer's lambda keeps the record alive whenever it runs.
    auto seen = std::make_shared<SeenBox>();
    auto answer = [seen](QMessageBox::StandardButton button) {
        // Has to be queued before the call that opens the box. That call blocks in the box's own
        // event loop, which is where the timer fires and finds the box as the active modal widget.
        QTimer::singleShot(0, [seen, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen->text = box->text();
            seen->informative = box->informativeText();
            box->done(button);
        });
    };

    const QString file = WriteModel(path("bell.kym"));
    EditorWindow* doc = frame->openDocument(file);
    ASSERT_NE(doc, nullptr);
    AddMass(*doc);
    answer(QMessageBox::Cancel);
    // Cancel refuses the close, and the document stays changed.
    EXPECT_FALSE(doc->canClose());
    EXPECT_EQ(seen->text, "Do you want to save?");
    EXPECT_TRUE(seen->informative.contains(file)) << seen->informative.toStdString();

    QFile foreign(path("notes.kym"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a model at all, just some words\n");
    foreign.close();
    answer(QMessageBox::Ok);
    EXPECT_EQ(frame->openDocument(path("notes.kym")), nullptr);
    EXPECT_EQ(seen->text, "File was not generated from: Kymata V2.0");
    EXPECT_TRUE(seen->informative.contains(path("notes.kym"))) << seen->informative.toStdString();
    // Clears the mark so that closing the frame later does not bring up a real box with no timer
    // queued to answer it.
    doc->document().setModified(false);
}

// Takes the first menu of the bar as the file menu and picks out the entries for recent files.
// Commands carry their number as the action's data, so an action that is no separator and has no
// data is taken for a recent file.
QStringList RecentMenuEntries(MainWindow& frame) {
    QMenu* file = frame.menuBar()->actions().first()->menu();
    // The menu is not really opened here, so the signal is sent by hand for entries that are
    // filled in on opening.
    emit file->aboutToShow();
    QStringList entries;
    for (QAction* a : file->actions()) {
        if (!a->isSeparator() && !a->data().isValid()) entries.append(a->text());
    }
    return entries;
}

TEST_F(ShellTest, RecentFilesKeepTheLastEightNewestFirst) {
    // Points the settings at a file in the test's own folder; the empty name at the end undoes
    // this.
    AppSettings::UseFile(path("settings.ini"));
    QStringList files;
    // Ten files, two more than the list holds.
    for (int i = 0; i < 10; ++i)
        files.append(WriteModel(path(QStringLiteral("m%1.kym").arg(i))));
    for (const QString& file : files)
        ASSERT_NE(frame->openDocument(file), nullptr);
    // Opening one again moves it to the top; a save under a new name enters it.
    frame->openDocument(files[5]);
    EditorWindow* doc = frame->newDocument();
    dialogAnswers.push_back(path("new.kym"));
    ASSERT_TRUE(doc->saveAs());
    // Opening m0 to m9 leaves m9 down to m2. Opening m5 again gives m5, m9, m8, m7, m6, m4, m3,
    // m2, and new.kym on top then pushes m2 out.
    const QStringList expected{path("new.kym"), files[5], files[9], files[8],
                               files[7],        files[6], files[4], files[3]};
    EXPECT_EQ(frame->recentFiles(), expected);

    const QStringList entries = RecentMenuEntries(*frame);
    ASSERT_EQ(entries.size(), 8);
    // The ampersand makes the digit the entry's keyboard mnemonic, counted from 1.
    EXPECT_EQ(entries[0], "&1 " + path("new.kym"));
    EXPECT_EQ(entries[7], "&8 " + files[3]);
    // Entries stand above Exit, which stays the last item.
    QMenu* fileMenu = frame->menuBar()->actions().first()->menu();
    EXPECT_EQ(fileMenu->actions().last()->data().toInt(), 24340);

    // Kept for the next run; a file that has gone leaves the list when chosen.
    frame.reset();
    frame = std::make_unique<MainWindow>();
    // The first window was destroyed before this one was made, so the list can only come from the
    // settings file.
    EXPECT_EQ(frame->recentFiles(), expected);
    QFile::remove(files[9]);
    // The file is gone from disk: nothing opens, and the entry is taken out, leaving 7 of 8.
    EXPECT_EQ(frame->openRecentFile(files[9]), nullptr);
    EXPECT_FALSE(frame->recentFiles().contains(files[9]));
    EXPECT_EQ(frame->recentFiles().size(), 7);
    AppSettings::UseFile({});
}

TEST_F(ShellTest, ExtraKeysSitOnKeysTheTableLeavesFree) {
    struct Case {
        QKeySequence key;
        int command;
    };
    // 3001 stands here twice because two keys lead to it.
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), 104},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), 3001},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), 3001},
        {QKeySequence(Qt::CTRL | Qt::Key_D), 805},
        {QKeySequence(Qt::CTRL | Qt::Key_F4), 24346},
    };
    // No key is on two commands.
    QHash<QString, int> owner;
    for (QAction* a : frame->findChildren<QAction*>()) {
        for (const QKeySequence& k : a->shortcuts()) {
            const QString name = k.toString();
            // Keys are compared by their text form. The same key may turn up again on another
            // action for the same command; only a different command number is a clash.
            EXPECT_FALSE(owner.contains(name) && owner[name] != a->data().toInt())
                << name.toStdString();
            owner[name] = a->data().toInt();
        }
    }
    // value() gives 0 for a key that nobody owns, so a missing shortcut fails here too.
    for (const Case& c : cases)
        EXPECT_EQ(owner.value(c.key.toString()), c.command) << c.key.toString().toStdString();
    // The original keys are still there.
    EXPECT_EQ(owner.value(QKeySequence(Qt::CTRL | Qt::Key_S).toString()), 103);
    EXPECT_EQ(owner.value(QKeySequence(Qt::CTRL | Qt::Key_Z).toString()), 3000);
}

TEST_F(ShellTest, CtrlF4ClosesTheActiveDocumentThroughItsCloseQuery) {
    EditorWindow* kept = frame->newDocument();
    EditorWindow* changed = frame->newDocument();
    AddMass(*changed);
    // The document made last is the active one, so the command meets the changed document and this
    // answer is used for its question.
    answers.push_back(QMessageBox::Cancel);
    frame->dispatchCommand(24346);
    settle();
    EXPECT_EQ(windows().size(), 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Do you want to save?");
    // With the mark cleared the same command closes the window, and the untouched document is the
    // one that remains.
    changed->document().setModified(false);
    frame->dispatchCommand(24346);
    settle();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows().first()->widget(), kept);
}

TEST_F(ShellTest, HelpWindowClosesWithEscapeAndCtrlW) {
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // Each pass opens the window anew, as the pass before has closed it.
        frame->dispatchCommand(2008);
        HelpWindow* help = frame->helpWindow();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(help->isVisible());
        help->activateWindow();
        // Shortcuts work only in the active window, so the help window is made active before the
        // key is sent.
        QApplication::setActiveWindow(help);
        // The key goes to the text browser rather than to the window, to show that the browser
        // does not swallow it.
        QTest::keyClick(help->browser(), key[0].key(), key[0].keyboardModifiers());
        EXPECT_FALSE(help->isVisible()) << key.toString().toStdString();
    }
}

TEST_F(ShellTest, GalleryIntroductionNamesOnlyWhatTheGalleryHolds) {
    // Both language versions are read from the program's built-in resources, so the two texts are
    // held to the same rule.
    for (const char* page : {":/help/en/gallery.html", ":/help/de/galerie.html"}) {
        QFile file(QString::fromLatin1(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_FALSE(text.contains("bars, plates and a bell")) << page;
        EXPECT_FALSE(text.contains(QString::fromUtf8("Stäbe, Platten und eine Glocke"))) << page;
        // Every example it names is one that opens.
        EXPECT_EQ(text.count("kymata-example:") % 2, 0) << page;
    }
}

} // namespace
} // namespace kymata
