// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/audio/file_dialog.h"

#include "audio_qt/qt_wave_device_play.h"
#include "gui/app/app_icon.h"
#include "gui/app/file_names.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog_paths.h"
#include "gui/audio/show_play_error.h"
#include "gui/model/dialog_fields.h"
#include "platform/folder_listing.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace kymata {

namespace {

// One handler serves every dialog in the process. Being a static inside the function, it is made
// on first use, so it can be set before any dialog exists.
FileDialog::PlayHandler& PlayHandlerRef() {
    static FileDialog::PlayHandler handler; // empty: the real player
    return handler;
}

// While this is empty, RunFileDialog shows the real dialog; a runner set here answers in its
// place.
FileDialogRunner& Runner() {
    static FileDialogRunner runner;
    return runner;
}

// Where each control of a template stands, in dialog units (a quarter of the
// average character width across, an eighth of the line height down).
struct Layout {
    QSize dialog;
    int listHeight;
    int cancelY;
    int deleteY;
    // When false, no Play button is made, so code that uses play_ must test it first.
    bool play;
};

// The lists are wider than the template's, so that a file's whole name
// shows: this many dialog units more for the files, half as many for the
// folders, and the buttons move right by the sum.
constexpr int kWiderFiles = 40;
constexpr int kWiderFolders = 20;
// 40 + 20 = 60: the buttons move from x 198 to 258 and end at 306, while the dialog grows from 258
// to 318, so the margin of 12 units at the right stays.
constexpr int kWider = kWiderFiles + kWiderFolders;

// An id that is neither of the two named ones gets the last layout, a tall dialog without a Play
// button.
Layout LayoutFor(int templateId) {
    switch (templateId) {
    case kFileSaveTemplate:
        return {{258 + kWider, 146}, 75, 51, 117, false};
    case kWaveOpenTemplate:
        return {{258 + kWider, 231}, 153, 48, 195, true};
    default:
        return {{258 + kWider, 231}, 153, 51, 195, false};
    }
}

QString Caption(int templateId) {
    return templateId == kFileSaveTemplate ? QStringLiteral("File Save As")
                                           : QStringLiteral("File Open");
}

// The path of a directory-list entry, with its trailing '/'; the name of a
// file-list entry. Both as kept without loss: the text shows U+FFFD instead.
constexpr int kEntryPathRole = Qt::UserRole;

// Qt's file classes decode and encode names with loss, so the lists and
// tests of files go by the system's bytes.
std::vector<platform::FolderEntry> ListEntries(const QString& directory, platform::EntryKind kind) {
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(LocalPath(directory), &entries);
    // Names beginning with a dot are hidden, as in the system's file lists.
    std::erase_if(entries, [kind](const platform::FolderEntry& e) {
        return e.kind != kind || e.name.starts_with('.');
    });
    return entries;
}

QStringList SortedNames(const std::vector<platform::FolderEntry>& entries) {
    QStringList names;
    for (const platform::FolderEntry& entry : entries)
        names.append(PathFromBytes(QByteArray::fromStdString(entry.name)));
    // Names are ordered as the user sees them, ignoring case. Two that look alike, such as
    // Song.kym and song.kym, fall back to an exact comparison, so their order does not depend on
    // how the system listed them.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = ShownName(a).compare(ShownName(b), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool Exists(const QString& path) {
    return platform::PathExists(LocalPath(path));
}

} // namespace

// The handler is looked up at each click, so a change also reaches a dialog that is already open.
// An empty handler brings back the real player.
void FileDialog::setPlayHandler(PlayHandler handler) {
    PlayHandlerRef() = std::move(handler);
}

// The controls must exist before the first refreshFileLists, which writes into both lists, the
// name field and the directory label.
FileDialog::FileDialog(QWidget* parent, int templateId, const QString& path)
    : QDialog(parent), template_(templateId) {
    setWindowTitle(Caption(templateId));
    buildControls();

    pathName_ = path.left(kFileNameFieldLength);
    // "*.KYM" gives ".KYM"; "*.*" gives none.
    defaultExtension_ = ExtensionPart(pathName_);
    // A wildcard cannot be added to a typed name, so okPressed then leaves names without an
    // extension as they are.
    if (ContainsWildcard(defaultExtension_)) defaultExtension_.clear();
    // When the folder in the given path cannot be entered, the dialog starts with a pattern that
    // names no folder.
    if (!refreshFileLists(pathName_)) {
        pathName_ = QStringLiteral("*.*");
        refreshFileLists(pathName_);
    }
    nameEdit_->selectAll();
    nameEdit_->setFocus();
}

void FileDialog::buildControls() {
    const Layout layout = LayoutFor(template_);
    // Positions are in units of the dialog's own font, so the layout grows with the text.
    const DialogUnits units(font());
    auto rect = [&](int x, int y, int w, int h) { return units.rect(x, y, w, h); };
    setFixedSize(units.size(layout.dialog.width(), layout.dialog.height()));

    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIconPixmap());
    // Only the corner is in dialog units; the icon itself stays 32 by 32 pixels whatever the font.
    icon->setGeometry(QRect(units.rect(12, 12, 0, 0).topLeft(), QSize(32, 32)));

    auto* nameLabel = new QLabel(QStringLiteral("File&name:"), this);
    nameLabel->setGeometry(rect(48, 20, 36, 10));
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("100"));
    // The same limit as the constructor puts on the starting path, so the field does not cut that
    // path any shorter.
    nameEdit_->setMaxLength(kFileNameFieldLength);
    nameEdit_->setGeometry(rect(84, 18, 98 + kWider, 12));
    nameLabel->setBuddy(nameEdit_);

    auto* dirLabel = new QLabel(QStringLiteral("Directory:"), this);
    dirLabel->setGeometry(rect(48, 32, 36, 10));
    directory_ = new QLabel(this);
    directory_->setObjectName(QStringLiteral("101"));
    directory_->setGeometry(rect(84, 32, 98 + kWider, 10));

    auto* filesLabel = new QLabel(QStringLiteral("&Files:"), this);
    filesLabel->setGeometry(rect(48, 44, 64, 10));
    files_ = new QListWidget(this);
    files_->setObjectName(QStringLiteral("102"));
    files_->setGeometry(rect(50, 57, 64 + kWiderFiles, layout.listHeight));
    // Whole names: a long one scrolls sideways instead of losing its end.
    files_->setTextElideMode(Qt::ElideNone);
    files_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    filesLabel->setBuddy(files_);

    auto* dirsLabel = new QLabel(QStringLiteral("&Directories:"), this);
    dirsLabel->setGeometry(rect(114 + kWiderFiles, 45, 64, 10));
    directories_ = new QListWidget(this);
    directories_->setObjectName(QStringLiteral("103"));
    directories_->setGeometry(rect(117 + kWiderFiles, 57, 64 + kWiderFolders, layout.listHeight));
    directories_->setTextElideMode(Qt::ElideNone);
    directories_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    dirsLabel->setBuddy(directories_);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("1"));
    // Enter presses OK. The other buttons have autoDefault off, or they would take over Enter
    // while they have the focus.
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    ok_->setGeometry(rect(198 + kWider, 18, 48, 21));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("2"));
    cancel_->setAutoDefault(false);
    cancel_->setGeometry(rect(198 + kWider, layout.cancelY, 48, 15));
    delete_ = new QPushButton(QStringLiteral("Delete File"), this);
    delete_->setObjectName(QStringLiteral("104"));
    delete_->setAutoDefault(false);
    delete_->setGeometry(rect(198 + kWider, layout.deleteY, 48, 15));
    if (layout.play) {
        play_ = new QPushButton(QStringLiteral("Play File"), this);
        play_->setObjectName(QStringLiteral("105"));
        play_->setAutoDefault(false);
        play_->setGeometry(rect(198 + kWider, 117, 48, 15));
        play_->setEnabled(false);
        connect(play_, &QPushButton::clicked, this, &FileDialog::playFilePressed);
    }
    // The tab order is the order of the controls in the template.
    setTabOrder(nameEdit_, files_);
    setTabOrder(files_, directories_);
    setTabOrder(directories_, ok_);
    setTabOrder(ok_, cancel_);
    setTabOrder(cancel_, delete_);
    if (play_) setTabOrder(delete_, play_);

    connect(nameEdit_, &QLineEdit::textChanged, this, &FileDialog::nameEdited);
    connect(ok_, &QPushButton::clicked, this, &FileDialog::okPressed);
    connect(cancel_, &QPushButton::clicked, this, &FileDialog::reject);
    connect(delete_, &QPushButton::clicked, this, &FileDialog::deleteFilePressed);
    // The signal also comes when a selection is emptied, hence the test. A single click only puts
    // the name in the field; nothing is opened yet.
    connect(files_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = files_->selectedItems();
        if (!selected.isEmpty()) fileChosen(selected.first());
    });
    // The item is read first: okPressed may refill the list, which deletes its items.
    connect(files_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        fileChosen(item);
        okPressed();
    });
    connect(directories_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = directories_->selectedItems();
        if (!selected.isEmpty()) directoryChosen(selected.first());
    });
    // The same order matters here: refreshFileLists clears this list and deletes the item, so its
    // path must be in pathName_ by then.
    connect(directories_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        directoryChosen(item);
        refreshFileLists(pathName_);
    });
    files_->installEventFilter(this);
    directories_->installEventFilter(this);
}

bool FileDialog::eventFilter(QObject* watched, QEvent* event) {
    // A list that loses the focus loses its selection, so that the selection
    // always means "just chosen".
    if (event->type() == QEvent::FocusOut && (watched == files_ || watched == directories_)) {
        auto* list = static_cast<QListWidget*>(watched);
        // Clearing must not be reported as a new choice. pathName_ keeps the chosen name, so
        // Delete and Play still work on it once the focus has moved to their button.
        const QSignalBlocker block(list);
        list->clearSelection();
    }
    return QDialog::eventFilter(watched, event);
}

bool FileDialog::refreshFileLists(const QString& pathName) {
    const QString full = ExpandPath(pathName, shownDirectory_);
    const qsizetype slash = full.lastIndexOf('/');
    // For "/a.kym" the last '/' is at 0, and the text before it would be empty; the folder is then
    // the top.
    const QString directory = slash <= 0 ? QStringLiteral("/") : full.left(slash);
    QString pattern = full.mid(slash + 1);
    if (pattern.isEmpty()) pattern = QStringLiteral("*.*");
    const std::string local = LocalPath(directory);
    // This moves the current folder of the whole process, not just of the dialog, so relative
    // paths used elsewhere follow it.
    if (!platform::IsEnterableFolder(local) || !platform::SetCurrentFolder(local)) return false;

    shownDirectory_ = directory;
    fillFileList(directory, pattern);
    fillDirectoryList(directory);
    // The label has a fixed width, so a long path loses its beginning and keeps the innermost
    // folder in sight; the tooltip has all of it.
    const QString shown = ShownName(QDir::toNativeSeparators(directory));
    directory_->setToolTip(shown);
    directory_->setText(
        directory_->fontMetrics().elidedText(shown, Qt::ElideLeft, directory_->width()));
    filePattern_ = pattern;
    // A file chosen in the former folder is forgotten here; the field goes back to the pattern.
    pathName_ = filePattern_;
    showPathName();
    // showPathName blocks the field's signals, so nameEdited does not run and the Play button has
    // to be updated here.
    updatePlayButton();
    return true;
}

void FileDialog::fillFileList(const QString& directory, const QString& pattern) {
    // Clearing a list with a selected item would otherwise signal a selection change in the middle
    // of the refill.
    const QSignalBlocker block(files_);
    files_->clear();
    for (const QString& name : SortedNames(ListEntries(directory, platform::EntryKind::File))) {
        if (!MatchesPattern(name, pattern)) continue;
        // Giving the list as parent both appends the item and hands its ownership to the list.
        auto* item = new QListWidgetItem(ShownName(name), files_);
        item->setData(kEntryPathRole, name);
        item->setToolTip(item->text());
    }
}

void FileDialog::fillDirectoryList(const QString& directory) {
    const QSignalBlocker block(directories_);
    directories_->clear();
    auto add = [this](const QString& text, const QString& path) {
        auto* item = new QListWidgetItem(text, directories_);
        item->setData(kEntryPathRole, path);
        item->setToolTip(text);
    };
    // The top of the file system has no parent to offer.
    if (directory != QLatin1String("/")) add(QStringLiteral(".."), QStringLiteral("../"));
    for (const QString& name : SortedNames(ListEntries(directory, platform::EntryKind::Folder)))
        add(ShownName(name) + '/', name + '/');
    // In place of drives: the top of the file system and the home folder.
    add(QStringLiteral("/"), QStringLiteral("/"));
    const QString home = QDir::homePath();
    // A home folder of "/" is already listed just above.
    if (home != QLatin1String("/")) add(QStringLiteral("~ (home)"), home + '/');
}

// Signals are blocked so that text set by the program does not count as typing; the OK button is
// therefore set here as well. Selecting everything lets the next key typed replace the name.
void FileDialog::showPathName() {
    const QSignalBlocker block(nameEdit_);
    nameEdit_->setText(ShownName(pathName_));
    nameEdit_->selectAll();
    ok_->setEnabled(!nameEdit_->text().isEmpty());
}

void FileDialog::updatePlayButton() {
    // A pattern such as *.WAV is no file to play.
    if (play_)
        play_->setEnabled(
            !ContainsWildcard(pathName_) &&
            ExtensionPart(pathName_).compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0);
}

void FileDialog::nameEdited(const QString& text) {
    ok_->setEnabled(!text.isEmpty());
    updatePlayButton();
}

// The stored name has no folder; ExpandPath adds the shown one when the name is used.
void FileDialog::fileChosen(QListWidgetItem* item) {
    pathName_ = item->data(kEntryPathRole).toString();
    showPathName();
    updatePlayButton();
}

void FileDialog::directoryChosen(QListWidgetItem* item) {
    pathName_ = item->data(kEntryPathRole).toString() + filePattern_;
    showPathName();
}

// A pattern or folder refills the lists and leaves the dialog open; only what remains after those
// tests is taken as a file and goes to acceptPath.
void FileDialog::okPressed() {
    // The name field shows stand-ins for bytes that are no text; what is left
    // of them keeps the bytes of the name last shown.
    pathName_ = NameFromShown(nameEdit_->text(), pathName_);
    QString full = ExpandPath(pathName_, shownDirectory_);
    // The focus test covers a pattern without wildcards: if the dialog started with "song.kym", a
    // chosen folder reads "takes/song.kym", and Enter in the folder list must enter the folder,
    // not accept a file.
    if (full.endsWith('/') || ContainsWildcard(full) || directories_->hasFocus()) {
        if (full.endsWith('/')) full += filePattern_;
        // A failed refresh changed nothing, so the user's text is still in the field, selected for
        // correction.
        if (!refreshFileLists(full)) {
            QApplication::beep();
            nameEdit_->selectAll();
            nameEdit_->setFocus();
        }
        return;
    }
    // A directory's name enters it.
    if (refreshFileLists(full + '/' + filePattern_)) return;
    // With ".KYM" as default, "song" becomes "song.kym"; a name typed with an extension is left
    // alone.
    if (ExtensionPart(full).isEmpty() && !defaultExtension_.isEmpty()) {
        QString withExtension = full + defaultExtension_.toLower();
        if (template_ != kFileSaveTemplate && !Exists(withExtension)) {
            // Opening, song typed, only SONG.KYM there: that file is the one
            // meant. A save keeps the name as typed.
            const qsizetype slash = withExtension.lastIndexOf('/');
            const QString folder = withExtension.left(slash + 1);
            const QString typed = ShownName(withExtension.mid(slash + 1));
            QStringList same;
            for (const QString& name :
                 SortedNames(ListEntries(folder, platform::EntryKind::File))) {
                if (ShownName(name).compare(typed, Qt::CaseInsensitive) == 0) same.append(name);
            }
            // Only a single match is unambiguous. With both Song.kym and SONG.KYM present, the
            // name stays as typed, with the extension added.
            if (same.size() == 1) withExtension = folder + same.first();
        }
        full = withExtension;
    }
    acceptPath(full);
}

// On Cancel the dialog stays open with path_ already set. That does no harm to RunFileDialog,
// which reads path_ only after a result of 1. For opening, existence is not checked here, so the
// caller must be ready for a path without a file.
void FileDialog::acceptPath(const QString& path) {
    path_ = path;
    if (template_ == kFileSaveTemplate && Exists(path)) {
        if (ShowMessageBox(this, QStringLiteral("Overwrite File ?"), QStringLiteral("File Save As"),
                           QMessageBox::Question,
                           QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
    }
    done(1);
}

// QDialog also calls this for Escape and for closing the window, so each of these ends with 2,
// like the Cancel button, instead of Qt's own 0.
void FileDialog::reject() {
    done(2);
}

void FileDialog::deleteFilePressed() {
    const QString full = ExpandPath(pathName_, shownDirectory_);
    // A pattern or a folder is ignored without a question, so one click concerns one named file at
    // most.
    if (full.endsWith('/') || ContainsWildcard(full)) return;
    if (ShowMessageBox(this,
                       ShownName(QDir::toNativeSeparators(full)) + QStringLiteral("  Delete ?"),
                       QStringLiteral("Delete File"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    platform::RemoveFile(LocalPath(full));
    // The list is read again from the disk, so it shows whether the file is really gone.
    fillFileList(shownDirectory_, filePattern_);
}

void FileDialog::playFilePressed() {
    const QString full = ExpandPath(pathName_, shownDirectory_);
    // The tests behind the button's state are repeated on the expanded path, which is what will be
    // played.
    if (full.endsWith('/') || ContainsWildcard(full)) return;
    if (ExtensionPart(full).compare(QLatin1String(".wav"), Qt::CaseInsensitive) != 0) return;
    if (PlayHandlerRef())
        PlayHandlerRef()(this, full);
    else
        ShowPlayError(this, PlayWaveFile(LocalPath(full)));
}

namespace {

// Empty until a real dialog has been accepted; it lasts as long as the process and is not saved
// here.
QString& LastFolder() {
    static QString folder;
    return folder;
}

// The folder part of an absolute path, without its last '/' unless it is the
// top; by text, as Qt would test and tidy the name with loss.
QString FolderOf(const QString& path) {
    // "/a/b.kym" gives "/a"; "/b.kym" gives "/".
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

QString StartingPattern(const QString& pattern, const QString& documentFile) {
    QString folder;
    const auto isFolder = [](const QString& path) { return platform::IsFolder(LocalPath(path)); };
    if (documentFile.startsWith('/') && isFolder(FolderOf(documentFile)))
        folder = FolderOf(documentFile);
    else if (!LastFolder().isEmpty() && isFolder(LastFolder()))
        folder = LastFolder();
    if (folder.isEmpty()) return pattern;
    return folder.endsWith('/') ? folder + pattern : folder + '/' + pattern;
}

// path goes in as the starting pattern and comes out as the chosen file. With the real dialog it
// changes only when the result is 1; on 2 both it and the remembered folder stay as they were.
int RunFileDialog(QWidget* parent, int templateId, QString& path) {
    if (Runner()) return Runner()(parent, templateId, path);
    FileDialog dialog(parent, templateId, path);
    if (dialog.exec() != 1) return 2;
    path = dialog.path();
    LastFolder() = FolderOf(path);
    return 1;
}

// The caller can keep the returned runner and put it back later. The moved-from object is in an
// unspecified state, so it is assigned before anything reads it.
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner) {
    FileDialogRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

} // namespace kymata
