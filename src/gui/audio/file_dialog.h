// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own file dialog, in three forms: "File Open" (32512), "File
// Save As" (32513, asks before overwriting) and "File Open" with a "Play File"
// button for WAV files (32514). It lists the files that match a pattern and the
// folders one can go to, and accepts a typed name.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kymata {

inline constexpr int kFileOpenTemplate = 32512;
inline constexpr int kFileSaveTemplate = 32513;
inline constexpr int kWaveOpenTemplate = 32514;
// The name field takes at most this many characters.
inline constexpr int kFileNameFieldLength = 79;

class FileDialog : public QDialog {
    Q_OBJECT
public:
    // path holds the starting pattern ("*.KYM"), relative to the current
    // directory or absolute. The lists are filled at once.
    FileDialog(QWidget* parent, int templateId, const QString& path);

    int templateId() const { return template_; }
    // The chosen full path, valid after the dialog ended with 1.
    QString path() const { return path_; }
    // The working name (last taken from a list or from processing), the
    // pattern last listed and the extension a typed name without one gets.
    QString pathName() const { return pathName_; }
    QString filePattern() const { return filePattern_; }
    QString defaultExtension() const { return defaultExtension_; }

    QLineEdit* nameEdit() const { return nameEdit_; }
    QLabel* directoryLabel() const { return directory_; }
    QListWidget* fileList() const { return files_; }
    QListWidget* directoryList() const { return directories_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* deleteButton() const { return delete_; }
    // Null except in the WAV form.
    QPushButton* playButton() const { return play_; }

    // Lists the files of the directory in pathName that match its name part
    // and makes that directory current; false, and nothing changes, when the
    // directory cannot be listed.
    bool refreshFileLists(const QString& pathName);
    // The buttons' actions, also for tests.
    void okPressed();
    void deleteFilePressed();
    void playFilePressed();

    // Replaces the player behind "Play File" (tests); empty restores the real
    // one, which plays the file and shows its error, if any.
    using PlayHandler = std::function<void(QWidget* dialog, const QString& path)>;
    static void setPlayHandler(PlayHandler handler);

    // Cancel and Escape end the dialog with 2.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fillDirectoryList(const QString& directory);
    void fillFileList(const QString& directory, const QString& pattern);
    void showPathName();
    void updatePlayButton();
    void nameEdited(const QString& text);
    void fileChosen(QListWidgetItem* item);
    void directoryChosen(QListWidgetItem* item);
    void acceptPath(const QString& path);

    int template_;
    QString path_;
    QString pathName_;
    QString filePattern_;
    // The folder listed; typed names are taken relative to it, so that a
    // folder removed while shown does not send them to the top folder.
    QString shownDirectory_;
    QString defaultExtension_;
    QLineEdit* nameEdit_ = nullptr;
    QLabel* directory_ = nullptr;
    QListWidget* files_ = nullptr;
    QListWidget* directories_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* play_ = nullptr;
};

// Where a file dialog for a document starts: pattern ("*.KYM") in the
// document's folder when it has been saved, else in the folder last chosen in
// a file dialog, else as given (the current folder).
QString StartingPattern(const QString& pattern, const QString& documentFile);

// Runs the dialog modally. 1 (OK) with the full path in path, in the case it
// was typed or listed in; 2 (Cancel) leaves path as it was.
int RunFileDialog(QWidget* parent, int templateId, QString& path);

// Tests and scripted runs answer the dialog themselves; an empty runner
// restores the real dialog. Returns the previous runner.
using FileDialogRunner = std::function<int(QWidget* parent, int templateId, QString& path)>;
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

} // namespace kymata
