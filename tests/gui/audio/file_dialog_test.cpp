// SPDX-License-Identifier: GPL-3.0-or-later
// The program's file dialogs on a real folder: listing by pattern regardless
// of case, entering folders, relisting, the default extension, the overwrite
// question, Delete File and Play File; names that are not UTF-8.
#include "core/model/model_file.h"
#include "gui/app/file_names.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"
#include "gui/audio/file_dialog_paths.h"
#include "platform/folder_listing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <vector>

namespace kymata {
namespace {

// Drives the file dialogs on a temporary folder that is also the process's current folder. Most
// tests never show the dialog: they set its widgets, call its button handlers and read result(),
// where 0 means still open and 1 accepted, and then path(). Message boxes go to a handler that
// records each one in boxes and replies from answers, so no test waits for a user. RunFileDialog
// blocks, so a timer queued beforehand acts inside it. The last tests check the path helpers
// without a dialog.
struct Box {
    QString text;
    QString caption;
    QMessageBox::StandardButtons buttons;
};

class FileDialogTest : public ::testing::Test {
protected:
    // Later tests count on exactly these files: five in the top folder, two of them differing only
    // in case, which needs a case-sensitive file system.
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        // The temporary path may run through a symbolic link, while the current folder is reported
        // resolved; without this the path comparisons could differ.
        root = QDir(tmp_.path()).canonicalPath();
        old_ = QDir::currentPath();
        for (const char* name : {"song.kym", "SONG.KYM", "other.wav", "Take.1.WAV", "a.txt"})
            touch(root + '/' + name);
        QDir(root).mkdir("sub");
        QDir(root).mkdir("Beta");
        QDir(root).mkdir(".hidden");
        touch(root + "/sub/inner.kym");
        QDir::setCurrent(root);
        // The handler captures this fixture and outlives the call, so TearDown has to clear it
        // before the fixture is destroyed.
        SetMessageBoxHandler([this](QWidget*, const QString& text, const QString& caption,
                                    QMessageBox::Icon, QMessageBox::StandardButtons buttons) {
            boxes.push_back({text, caption, buttons});
            // With no answer queued the reply is Cancel, so an unexpected question declines and
            // still shows up in boxes.
            QMessageBox::StandardButton a = answers.empty() ? QMessageBox::Cancel : answers.front();
            if (!answers.empty()) answers.pop_front();
            return a;
        });
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time tmp_ removes it.
    void TearDown() override {
        SetMessageBoxHandler({});
        FileDialog::setPlayHandler({});
        QDir::setCurrent(old_);
    }
    // Static and void because ASSERT_TRUE returns from the enclosing function; a failure here ends
    // only this helper, not the calling test.
    static void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Keeps the order shown, so comparing the result checks the sorting as well as the contents.
    static QStringList items(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Calls the OK handler directly, so no event loop is needed and the dialog can be used again
    // when the name did not close it.
    static void type(FileDialog& d, const QString& text) {
        d.nameEdit()->setText(text);
        d.okPressed();
    }
    // Requires exactly one match, then makes it current, which sends the same change signals as a
    // user's choice. That is how the name field gets filled.
    static void select(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.first());
    }

    QString root;
    std::vector<Box> boxes;
    std::deque<QMessageBox::StandardButton> answers;

private:
    QTemporaryDir tmp_;
    QString old_;
};

TEST_F(FileDialogTest, ListsMatchingFilesRegardlessOfCaseAndTheFolders) {
    FileDialog d(nullptr, kFileOpenTemplate, "*.KYM");
    EXPECT_EQ(d.windowTitle(), "File Open");
    // Names that are equal apart from case still have a fixed order, capitals first.
    EXPECT_EQ(items(d.fileList()), (QStringList{"SONG.KYM", "song.kym"}));
    const QStringList dirs = items(d.directoryList());
    // Only the first three entries are compared, since what follows them can depend on the
    // machine. The trailing slash tells folders from the parent entry.
    EXPECT_EQ(dirs.mid(0, 3), (QStringList{"..", "Beta/", "sub/"}));
    EXPECT_TRUE(dirs.contains("/"));
    EXPECT_FALSE(dirs.join(' ').contains(".hidden"));
    EXPECT_EQ(d.defaultExtension(), ".KYM");
    EXPECT_EQ(d.filePattern(), "*.KYM");
    EXPECT_EQ(d.nameEdit()->text(), "*.KYM");
    EXPECT_EQ(d.nameEdit()->maxLength(), 79);
    EXPECT_EQ(d.directoryLabel()->toolTip(), root);
    EXPECT_EQ(d.playButton(), nullptr);
    EXPECT_EQ(d.deleteButton()->text(), "Delete File");
}

TEST_F(FileDialogTest, TemplatesHaveTheirCaptionsAndButtons) {
    FileDialog save(nullptr, kFileSaveTemplate, "*.KYM");
    EXPECT_EQ(save.windowTitle(), "File Save As");
    EXPECT_EQ(save.playButton(), nullptr);
    FileDialog wave(nullptr, kWaveOpenTemplate, "*.WAV");
    EXPECT_EQ(wave.windowTitle(), "File Open");
    ASSERT_NE(wave.playButton(), nullptr);
    EXPECT_EQ(wave.playButton()->text(), "Play File");
    // The name field still holds the pattern, so there is no wave file to play.
    EXPECT_FALSE(wave.playButton()->isEnabled());
    // Case is ignored in sorting too: by byte value the capital T would come before the o.
    EXPECT_EQ(items(wave.fileList()), (QStringList{"other.wav", "Take.1.WAV"}));
}

// One row: the pattern the dialog starts with, the text typed, and the path expected after OK.
struct TypedCase {
    const char* pattern;
    const char* typed;
    const char* chosen; // relative to the folder
};

// Joins the folder fixture with the parameter interface, so each row runs in a fresh folder and no
// row sees another's changes.
class TypedNameTest : public FileDialogTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNameTest, OkReturnsTheFullPath) {
    const TypedCase c = GetParam();
    FileDialog d(nullptr, kFileOpenTemplate, c.pattern);
    type(d, c.typed);
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(d.path(), root + '/' + c.chosen);
}

// An exact name wins over one that differs in case: song gives song.kym although SONG.KYM is there
// too. OTHER has no exact match, so it resolves to the single file other.wav.
INSTANTIATE_TEST_SUITE_P(
    Names, TypedNameTest,
    ::testing::Values(TypedCase{"*.KYM", "song", "song.kym"},     // default extension, lower case
                      TypedCase{"*.KYM", "SONG.KYM", "SONG.KYM"}, // the case typed stays
                      TypedCase{"*.KYM", "New Piece",
                                "New Piece.kym"},               // not there yet: still accepted
                      TypedCase{"*.WAV", "OTHER", "other.wav"}, // the one file that name means
                      TypedCase{"*.*", "a.txt", "a.txt"},       // no default extension
                      TypedCase{"*.KYM", "sub/inner", "sub/inner.kym"},
                      TypedCase{"*.KYM", "./sub/../song.kym", "song.kym"}));

TEST_F(FileDialogTest, TypedFolderIsEnteredAndPatternRelists) {
    FileDialog d(nullptr, kFileOpenTemplate, "*.KYM");
    // The name is that of an existing folder, so it is entered instead of becoming sub.kym, and
    // the name field goes back to the pattern.
    type(d, "sub");
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(QDir::currentPath(), root + "/sub");
    EXPECT_EQ(items(d.fileList()), QStringList{"inner.kym"});
    EXPECT_EQ(d.nameEdit()->text(), "*.KYM");

    // The part before the last slash changes the folder, and the rest becomes the new pattern.
    // Both happen in one step, and the dialog stays open.
    type(d, "../*.wav");
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(QDir::currentPath(), root);
    EXPECT_EQ(items(d.fileList()), (QStringList{"other.wav", "Take.1.WAV"}));
    EXPECT_EQ(d.filePattern(), "*.wav");
    // The default extension stays the one the dialog started with.
    type(d, "fresh");
    EXPECT_EQ(d.path(), root + "/fresh.kym");
}

// The folder shown is the one a typed name goes to, even when it was removed
// behind the dialog's back (the process then has no current folder at all).
TEST_F(FileDialogTest, ANameGoesToTheFolderShownEvenWhenThatFolderIsGone) {
    ASSERT_TRUE(QDir(root).mkdir("gone"));
    FileDialog d(nullptr, kFileSaveTemplate, "*.KYM");
    type(d, "gone");
    // Confirms the process really stands in the folder before it is deleted; otherwise the rest
    // would prove nothing.
    ASSERT_EQ(QDir::currentPath(), root + "/gone");
    ASSERT_TRUE(QDir(root + "/gone").removeRecursively());
    type(d, "x");
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(d.path(), root + "/gone/x.kym");
}

TEST_F(FileDialogTest, NameThatCannotBeListedKeepsTheDialogOpen) {
    FileDialog d(nullptr, kFileOpenTemplate, "*.KYM");
    type(d, "nowhere/*.kym");
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(QDir::currentPath(), root);
    EXPECT_EQ(items(d.fileList()), (QStringList{"SONG.KYM", "song.kym"}));
    // The rejected text stays and is selected, so the next key typed replaces it. Folder and list
    // are as they were before the attempt.
    EXPECT_EQ(d.nameEdit()->selectedText(), "nowhere/*.kym");
}

TEST_F(FileDialogTest, StartPatternThatCannotBeListedFallsBackToAllFiles) {
    FileDialog d(nullptr, kFileOpenTemplate, "nowhere/*.KYM");
    EXPECT_EQ(d.filePattern(), "*.*");
    // All five files of the fixture, a.txt included; folders are not counted because they belong
    // to the other list.
    EXPECT_EQ(items(d.fileList()).size(), 5);
}

TEST_F(FileDialogTest, DirectoryListEntersOnDoubleClickOnly) {
    FileDialog d(nullptr, kFileOpenTemplate, "*.KYM");
    select(d.directoryList(), "sub/");
    // Selecting only proposes the folder together with the current pattern; the process has not
    // moved yet.
    EXPECT_EQ(d.nameEdit()->text(), "sub/*.KYM");
    EXPECT_EQ(QDir::currentPath(), root);
    auto* item = d.directoryList()->findItems("sub/", Qt::MatchExactly).first();
    // Emitting the signal stands in for the mouse, as the dialog is not on screen.
    emit d.directoryList()->itemDoubleClicked(item);
    EXPECT_EQ(QDir::currentPath(), root + "/sub");
    EXPECT_EQ(items(d.fileList()), QStringList{"inner.kym"});
    // Entering a folder fills the list again, so the earlier item pointer must not be reused and
    // the entry is looked up afresh.
    item = d.directoryList()->findItems("..", Qt::MatchExactly).first();
    emit d.directoryList()->itemDoubleClicked(item);
    EXPECT_EQ(QDir::currentPath(), root);
}

TEST_F(FileDialogTest, FileListChoiceAndDoubleClick) {
    FileDialog d(nullptr, kFileOpenTemplate, "*.KYM");
    select(d.fileList(), "SONG.KYM");
    EXPECT_EQ(d.nameEdit()->text(), "SONG.KYM");
    // Before OK this is the bare name as chosen; the full path is read from path() once the dialog
    // has accepted.
    EXPECT_EQ(d.pathName(), "SONG.KYM");
    emit d.fileList()->itemDoubleClicked(d.fileList()->currentItem());
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(d.path(), root + "/SONG.KYM");
}

TEST_F(FileDialogTest, OkNeedsAName) {
    FileDialog d(nullptr, kFileOpenTemplate, "*.KYM");
    // Setting the text from code updates the button as well, so the rule does not depend on key
    // presses.
    d.nameEdit()->setText("");
    EXPECT_FALSE(d.okButton()->isEnabled());
    d.nameEdit()->setText("x");
    EXPECT_TRUE(d.okButton()->isEnabled());
}

TEST_F(FileDialogTest, SaveAsksBeforeOverwriting) {
    FileDialog d(nullptr, kFileSaveTemplate, "*.KYM");
    answers = {QMessageBox::Cancel};
    // The question is about the completed name: song becomes song.kym, which exists. Cancel leaves
    // the dialog open for another choice.
    type(d, "song");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Overwrite File ?");
    EXPECT_EQ(boxes[0].caption, "File Save As");
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(d.result(), 0);

    answers = {QMessageBox::Ok};
    select(d.fileList(), "SONG.KYM");
    // Double-clicking passes through the same overwrite question as OK, so it cannot replace a
    // file unasked.
    emit d.fileList()->itemDoubleClicked(d.fileList()->currentItem());
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(d.path(), root + "/SONG.KYM");

    // A new name is not asked about, and keeps the case typed (other.wav
    // exists, OTHER.wav is another file).
    FileDialog fresh(nullptr, kFileSaveTemplate, "*.WAV");
    type(fresh, "OTHER");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(fresh.result(), 1);
    EXPECT_EQ(fresh.path(), root + "/OTHER.wav");
    FileDialog another(nullptr, kFileSaveTemplate, "*.KYM");
    // song.kym and SONG.KYM both exist, but Song.kym is a third name. The box count staying at 2
    // shows that saving compares names with their case.
    type(another, "Song");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(another.result(), 1);
    EXPECT_EQ(another.path(), root + "/Song.kym");
}

TEST_F(FileDialogTest, DeleteFileAsksThenDeletesAndRelists) {
    FileDialog d(nullptr, kFileOpenTemplate, "*.*");
    d.deleteFilePressed(); // the name is a pattern: nothing
    EXPECT_TRUE(boxes.empty());

    select(d.fileList(), "a.txt");
    answers = {QMessageBox::No};
    d.deleteFilePressed();
    ASSERT_EQ(boxes.size(), 1u);
    // The question names the full path, so the user sees which folder the file is in.
    EXPECT_EQ(boxes[0].text, root + "/a.txt  Delete ?");
    EXPECT_EQ(boxes[0].caption, "Delete File");
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(QFile::exists(root + "/a.txt"));

    answers = {QMessageBox::Yes};
    // After No the name is still in the field, so a second press asks about the same file without
    // selecting it again.
    d.deleteFilePressed();
    EXPECT_FALSE(QFile::exists(root + "/a.txt"));
    EXPECT_FALSE(items(d.fileList()).contains("a.txt"));
    EXPECT_EQ(items(d.fileList()).size(), 4);
}

TEST_F(FileDialogTest, PlayFileOnlyForWaveFiles) {
    std::vector<QString> played;
    // The handler is shared by all dialogs and refers to the local list, so it must not be called
    // once this test has returned; TearDown clears it.
    FileDialog::setPlayHandler([&](QWidget*, const QString& path) { played.push_back(path); });
    FileDialog d(nullptr, kWaveOpenTemplate, "*.*");
    select(d.fileList(), "other.wav");
    EXPECT_TRUE(d.playButton()->isEnabled());
    d.playButton()->click();
    select(d.fileList(), "a.txt");
    EXPECT_FALSE(d.playButton()->isEnabled());
    // Calling the handler directly gets past the disabled button, and a.txt must still not be
    // played: the check is in the handler too.
    d.playFilePressed();
    select(d.fileList(), "Take.1.WAV");
    EXPECT_TRUE(d.playButton()->isEnabled());
    d.playFilePressed();
    EXPECT_EQ(played, (std::vector<QString>{root + "/other.wav", root + "/Take.1.WAV"}));
    // Playing is only a preview and leaves the dialog open.
    EXPECT_EQ(d.result(), 0);
}

TEST_F(FileDialogTest, RunFileDialogLeavesThePathOnCancel) {
    QString path = "*.KYM";
    // Queued before the call because RunFileDialog blocks: the timer fires inside the dialog's own
    // event loop, when it is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<FileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->reject();
    });
    // Cancel returns 2 here, not the 0 of QDialog::Rejected. The last argument goes in as the
    // pattern and is replaced by the full path only on success.
    EXPECT_EQ(RunFileDialog(nullptr, kFileOpenTemplate, path), 2);
    EXPECT_EQ(path, "*.KYM");

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<FileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->nameEdit()->setText("song");
        d->okPressed();
    });
    EXPECT_EQ(RunFileDialog(nullptr, kFileOpenTemplate, path), 1);
    EXPECT_EQ(path, root + "/song.kym");
}

// A dialog for a document starts in the document's folder; else in the folder
// last chosen (not the program's working folder); long names show whole.
TEST_F(FileDialogTest, StartsBesideTheDocumentOrWhereTheLastFileWasChosen) {
    EXPECT_EQ(StartingPattern("*.KYM", root + "/sub/inner.kym"), root + "/sub/*.KYM");
    // Nothing chosen yet: the current folder, as the pattern stands.
    QString path = "*.KYM";
    // Choosing through RunFileDialog is what sets the last folder; sub/inner.kym makes it sub for
    // the checks below.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<FileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->nameEdit()->setText("sub/inner.kym");
        d->okPressed();
    });
    ASSERT_EQ(RunFileDialog(nullptr, kFileOpenTemplate, path), 1);
    QDir::setCurrent(root + "/Beta"); // wherever the program stands now
    EXPECT_EQ(StartingPattern("*.WAV", QString()), root + "/sub/*.WAV");
    // A document name without a folder counts as no document, so the last chosen folder is used.
    // One with a folder, as in the next check, takes precedence over it.
    EXPECT_EQ(StartingPattern("*.WAV", "Untitled"), root + "/sub/*.WAV");
    EXPECT_EQ(StartingPattern("*.KYM", root + "/song.kym"), root + "/*.KYM");

    // 64 characters with the extension, long enough to be shortened in a narrow list.
    const QString longName = QString(60, 'n') + ".kym";
    touch(root + '/' + longName);
    FileDialog d(nullptr, kFileOpenTemplate, root + "/*.KYM");
    EXPECT_EQ(d.fileList()->textElideMode(), Qt::ElideNone);
    EXPECT_EQ(d.directoryList()->textElideMode(), Qt::ElideNone);
    const auto found = d.fileList()->findItems(longName, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->toolTip(), longName);
}

// Names made on a Latin-1 system (0xE9 for e-acute is no UTF-8) list with a
// stand-in for that byte, and a folder or file chosen so is exactly that one:
// here two files that show alike and differ only in that byte.
TEST_F(FileDialogTest, NamesThatAreNotUtf8AreListedEnteredAndOpened) {
    // Built as bytes, since 0xE9 followed by m is not valid UTF-8 and would not survive an
    // ordinary text conversion.
    const std::string folder = LocalPath(root) + "/d\xE9mo";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // QTemporaryDir cannot name it to remove it.
    struct Remove {
        std::string path;
        // A destructor does the clean-up so that it also runs when an ASSERT leaves the test
        // early.
        ~Remove() { std::filesystem::remove_all(path); }
    } remove{folder};
    std::string error;
    for (const char* name : {"caf\xE8.kym", "caf\xE9.kym"}) {
        Model model;
        // The files get different contents: one mass for the 0xE9 name, two for 0xE8. The count
        // after loading then tells which file was really opened.
        for (int i = 0; i < (name[3] == '\xE9' ? 1 : 2); ++i)
            model.masses.insert(NewMass(100 + 50 * i, 100, false));
        ASSERT_TRUE(SaveModelFile(folder + '/' + name, model, SettingsBlock{}, &error)) << error;
    }
    const QString shownFolder = QString::fromUtf8("d\uFFFDmo/");
    const QString shownFile = QString::fromUtf8("caf\uFFFD.kym");

    FileDialog d(nullptr, kFileOpenTemplate, "*.KYM");
    const auto entries = d.directoryList()->findItems(shownFolder, Qt::MatchExactly);
    ASSERT_EQ(entries.size(), 1) << items(d.directoryList()).join(' ').toStdString();
    emit d.directoryList()->itemDoubleClicked(entries.first());
    // Compared as bytes, because the shown form could not tell this folder from another with a
    // different byte in that place.
    EXPECT_EQ(platform::CurrentFolder(), folder);
    EXPECT_EQ(d.directoryLabel()->toolTip(), root + '/' + shownFolder.chopped(1));
    // Both rows read the same but keep their order: row 0 is the 0xE8 file and row 1 the 0xE9
    // file.
    ASSERT_EQ(items(d.fileList()), (QStringList{shownFile, shownFile}));
    // The name field shows the stand-in too, and OK still takes the bytes.
    d.fileList()->setCurrentRow(1);
    EXPECT_EQ(d.nameEdit()->text(), shownFile);
    d.okPressed();
    ASSERT_EQ(d.result(), 1);
    Model opened;
    SettingsBlock settings;
    ASSERT_EQ(LocalPath(d.path()), folder + "/caf\xE9.kym");
    // An empty message is how a successful load is recognised.
    ASSERT_EQ(LoadModelFile(LocalPath(d.path()), opened, settings).message, "");
    EXPECT_EQ(opened.masses.count(), 1);

    // Double-clicking the other, from a dialog started in that folder.
    FileDialog again(nullptr, kFileOpenTemplate, d.path().chopped(8) + "*.KYM");
    ASSERT_EQ(items(again.fileList()).size(), 2);
    emit again.fileList()->itemDoubleClicked(again.fileList()->item(0));
    ASSERT_EQ(LocalPath(again.path()), folder + "/caf\xE8.kym");
    ASSERT_EQ(LoadModelFile(LocalPath(again.path()), opened, settings).message, "");
    EXPECT_EQ(opened.masses.count(), 2);

    // Saving over one asks first, and the next dialog starts in that folder.
    FileDialog save(nullptr, kFileSaveTemplate, again.path().chopped(8) + "*.KYM");
    answers = {QMessageBox::Cancel};
    save.fileList()->setCurrentRow(0);
    // The question appears only if the existing file is found by its real bytes; a name rebuilt
    // from the shown text would look new.
    save.okPressed();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Overwrite File ?");
    EXPECT_EQ(StartingPattern("*.KYM", again.path()), again.path().chopped(8) + "*.KYM");
}

TEST(FileDialogPathsTest, ShownNamesKeepTheBytesTheyStandFor) {
    const QString name = PathFromBytes("caf\xE9.kym");
    EXPECT_EQ(ShownName(name), QString::fromUtf8("caf\uFFFD.kym"));
    EXPECT_EQ(ShownName(QString::fromUtf8("\U0001F3BB.kym")), QString::fromUtf8("\U0001F3BB.kym"));
    struct Case {
        const char* edited; // UTF-8
        QByteArray meant;
    };
    const Case cases[] = {
        {"caf\uFFFD.kym", "caf\xE9.kym"},         // as shown
        {"caf\uFFFD.kym.bak", "caf\xE9.kym.bak"}, // added to
        {"caf\uFFFD", "caf\xE9"},                 // cut
        {"sub/caf\uFFFD.kym", "sub/caf\xE9.kym"}, // put in a folder
        {"other.kym", "other.kym"},               // typed anew
        {"\uFFFD.kym", "\xE9.kym"},               // cut at the front
        {"x\uFFFDy.kym", "x\xEF\xBF\xBDy.kym"},   // a stand-in typed anew is a character
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathBytes(NameFromShown(QString::fromUtf8(c.edited), name)), c.meant) << c.edited;
}

TEST(FileDialogPathsTest, Parts) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        bool wildcard;
    };
    // The extension starts at the last dot of the last path part, so the dot in dir.d does not
    // count. A leading dot alone starts no extension, and a trailing slash means an empty name.
    const Case cases[] = {
        {"/home/a/song.kym", "song.kym", ".kym", false},
        {"*.KYM", "*.KYM", ".KYM", true},
        {"*.*", "*.*", ".*", true},
        {"dir.d/readme", "readme", "", false},
        {"take.1.wav", "take.1.wav", ".wav", false},
        {"/home/a/.profile", ".profile", "", false},
        {"sub/", "", "", false},
        {"x?.txt", "x?.txt", ".txt", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(ExtensionPart(c.path), c.extension) << c.path;
        EXPECT_EQ(ContainsWildcard(c.path), c.wildcard) << c.path;
    }
}

TEST(FileDialogPathsTest, PatternsIgnoreCase) {
    EXPECT_TRUE(MatchesPattern("song.kym", "*.KYM"));
    EXPECT_TRUE(MatchesPattern("SONG.KYM", "*.kym"));
    // The pattern has to cover the whole name, so text after the extension rules a file out.
    EXPECT_FALSE(MatchesPattern("song.kym.bak", "*.KYM"));
    // The pattern *.* also takes names without a dot, whereas a question mark stands for exactly
    // one character, as the last two checks show.
    EXPECT_TRUE(MatchesPattern("README", "*.*"));
    EXPECT_TRUE(MatchesPattern("a1.wav", "a?.WAV"));
    EXPECT_FALSE(MatchesPattern("a12.wav", "a?.WAV"));
}

TEST(FileDialogPathsTest, ExpandKeepsCaseAndTrailingSlash) {
    const QString cwd = QDir::currentPath();
    EXPECT_EQ(ExpandPath("Song.KYM"), cwd + "/Song.KYM");
    // The dots are resolved but the final slash stays, so a path written as a folder can still be
    // recognised as one.
    EXPECT_EQ(ExpandPath("/tmp/A/../B/"), "/tmp/B/");
    EXPECT_EQ(ExpandPath("~/x.kym"), QDir::homePath() + "/x.kym");
}

} // namespace
} // namespace kymata
