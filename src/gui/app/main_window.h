// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's main window: the MDI frame with the menu bar and the keys. It
// owns what all documents share (the clipboard model, the engine arrays, the
// tool palette and the fader panel), routes every command (to the active MDI
// child first, to itself when the child does not take it) and is the one
// place where the documents' signals are connected to the rest of the
// program.
#include "core/editor/clipboard.h"
#include "gui/app/help_window.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace kymata {

class EngineArrays;
class ChildWindow;
class Document;
class EditorWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the menus and keys and the shared objects. The program directory
    // is the current directory at this moment.
    explicit MainWindow(QWidget* parent = nullptr);
    // Destroys every MDI child first (they refer to the frame's shared
    // objects), then the shared objects, and closes the help window.
    ~MainWindow() override;

    // The one entry point for commands by number: menus, keys and the tool
    // palette's buttons all come here. Unknown numbers and commands whose
    // target is absent do nothing.
    void dispatchCommand(int number);

    // --- children -------------------------------------------------------------
    QMdiArea* mdiArea() const { return mdiArea_; }
    // Wraps child (which must also be a ChildWindow) in a new MDI subwindow that
    // deletes itself on close, shows it and returns the subwindow.
    QMdiSubWindow* addChild(QWidget* child);
    // The active (current) MDI child's widget and interface, or null.
    QWidget* activeChildWidget() const;
    ChildWindow* activeChild() const;
    // New (24339): an empty "Untitled" document.
    EditorWindow* newDocument();
    // An editor window for path; null (and no window) when the file does not
    // load, after its error was shown.
    EditorWindow* openDocument(const QString& path);
    // Opens the files named at start once the quiet DSP reset after the first
    // show has loaded the board's program, so that what their loading sends
    // (converter settings, model, curve table) reaches it; at once when that
    // reset has already run.
    void openAtStart(const QStringList& paths);
    // Files a later start of the program handed over: opened as at start, and
    // the frame comes to the front.
    void openHandedFiles(const QStringList& paths);
    // The recent files, newest first (at most kRecentFiles), kept in the
    // user's settings; the File menu lists them above Exit.
    static constexpr int kRecentFiles = 8;
    QStringList recentFiles() const;
    // Puts path at the top of the list (a file opened or saved under a name).
    void rememberRecentFile(const QString& path);
    // Opens a file of the list; one that no longer opens leaves the list.
    EditorWindow* openRecentFile(const QString& path);
    // Asks every child its close query; only if none refuses, destroys them
    // all and returns true.
    bool closeAllChildren();

    // --- menu state -----------------------------------------------------------
    // The action carrying command number (menu items and the extra keys), or null.
    QAction* action(int number) const;
    void setCommandEnabled(int number, bool enabled);
    void setCommandChecked(int number, bool checked);
    // The document group; greying it also greys Undo and Redo.
    void setDocumentGroupEnabled(bool enabled);
    // 908 to 911 and 810.
    void set3dGroupEnabled(bool enabled);
    // Document group by the open-editor count (after an editor comes or goes);
    // with no editor left the 3D group is greyed too. Then the active
    // window's own states again.
    void updateDocumentGroup();

    // --- shared objects -------------------------------------------------------
    Clipboard& clipboard() { return clipboard_; }
    // The engine's buffers, or null when they could not be allocated.
    EngineArrays* engineArrays() const { return engineArrays_.get(); }
    // The directory current at start, ending in '/'; KYMATA.LOD is looked for here.
    const QString& programDirectory() const { return programDirectory_; }

    // The floating panels are children of the MDI area made by their own code;
    // the frame shows, hides and places them. Ownership passes to the frame.
    void setToolPalette(QWidget* palette);
    void setFaderPanel(QWidget* panel);
    QWidget* toolPalette() const { return toolPalette_; }
    QWidget* faderPanel() const { return faderPanel_; }
    void showToolPalette();
    void hideToolPalette();
    void showFaderPanel();
    void hideFaderPanel();
    static constexpr QPoint kToolPaletteHome{10, 90};
    static constexpr QPoint kFaderPanelHome{70, 90};

    // --- DSP ------------------------------------------------------------------
    // DSP Reset (801): clears the DSP-present flag, then runs the installed
    // handler, which loads KYMATA.LOD and sets the flag on success. quiet
    // suppresses its messages (the reset after the first paint).
    virtual void dspReset(bool quiet);
    using DspResetHandler = std::function<void(MainWindow& frame, bool quiet)>;
    void setDspResetHandler(DspResetHandler handler) { dspResetHandler_ = std::move(handler); }

    // --- help -----------------------------------------------------------------
    // The help window if one was opened (it closes with the frame).
    HelpWindow* helpWindow() const { return help_; }

signals:
    // A document wants the DSP to get its model, its default curve, its
    // converter settings (the DSP layer connects to these).
    void modelToDsp(const kymata::Document& document);
    void curveTableToDsp(const kymata::Document& document);
    void converterSettingsToDsp(const kymata::Document& document);

protected:
    // The commands the frame itself handles; false for the rest.
    virtual bool handleFrameCommand(int number);
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void buildKeys();
    void fillWindowMenu();
    void fillRecentFiles();
    void openFromDialog();
    void arrange(bool tile);
    // Where Tile and Cascade place the windows: the area beside the panels.
    QRect arrangeArea() const;
    void arrangeIcons();
    void showHelpTopic(int command);
    void showAbout();
    // The help keyword for F1: the active window's own page, else "Index".
    QString contextHelpKeyword() const;
    void childWasActivated(QMdiSubWindow* window);
    // The tool palette and the fader panel, wired to the commands and to the
    // active child.
    void createFloatingPanels();
    // A new editor window for fileName, its signals connected, opened (a
    // file that fails to load leaves it "Untitled").
    EditorWindow* createDocument(const QString& fileName);
    void connectDocument(EditorWindow* doc);
    // An editor window became active: panels up, menus, palette mode.
    void documentActivated();
    void restoreActiveChildStates();

    QMdiArea* mdiArea_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QList<QAction*> recentActions_;
    QHash<int, QAction*> actions_;
    Clipboard clipboard_;
    std::unique_ptr<EngineArrays> engineArrays_;
    QPointer<QWidget> toolPalette_;
    QPointer<QWidget> faderPanel_;
    QString programDirectory_;
    bool firstPaint_ = true;
    bool startResetDone_ = false;
    QStringList startFiles_;
    DspResetHandler dspResetHandler_;
    QPointer<HelpWindow> help_;
};

} // namespace kymata
