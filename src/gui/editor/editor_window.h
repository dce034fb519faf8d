// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor window: one document (a model and its settings block) in an MDI
// subwindow, with the canvas that shows it. The window translates commands and
// events into document operations and paints; the main window routes commands
// here first and connects the signals below, through which the window tells
// the rest of the program what it needs (menu states, the DSP, a 3D view).
#include "core/audio/wav_header.h"
#include "core/editor/document.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"
#include "gui/app/child_window.h"
#include "gui/editor/tools/tool_context.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QPrinter;

namespace kymata {

class EngineArrays;
class Clipboard;
class ToolDispatcher;
class ToolPalette;

class EditorWindow : public QAbstractScrollArea, public ChildWindow, public ToolContext {
    Q_OBJECT
public:
    // The name of a document that has no file yet.
    static constexpr const char* kUntitled = "Untitled";
    // The canvas scrolls in 10-pixel units over 100 units each way.
    static constexpr int kScrollUnit = 10;
    static constexpr int kScrollRange = 100;

    // A window for fileName; nothing is loaded or sent before open(). The
    // clipboard, the engine arrays (null when they could not be had) and the
    // palette (null: tool 1, no buttons shown) are shared with the other
    // documents and outlive the window.
    EditorWindow(const QString& fileName, Clipboard& clipboard, EngineArrays* engineArrays,
                 ToolPalette* palette);
    // Closes the document's 3D views first; they refer to its model.
    ~EditorWindow() override;
    // Once the signals are connected: "Untitled" starts an empty document
    // (its default curve goes to the DSP), any other name loads that file (a
    // file that does not load leaves the window empty and "Untitled"). The
    // window then counts among the open editors.
    void open();

    // --- ChildWindow ----------------------------------------------------------
    bool handleCommand(int number) override;
    bool canClose() override;
    void childActivated() override;
    void approveClose() override { closeApproved_ = true; }
    // "UpDateAcc": fader 1 or 2 moved to value; the fader mass follows.
    void faderMoved(int fader, double value) override;

    // --- the document ---------------------------------------------------------
    const QString& fileName() const { return fileName_; }
    bool isUntitled() const { return fileName_ == QLatin1String(kUntitled); }
    // True when the file named at construction could not be loaded (the
    // frame then does not show the window).
    bool loadFailed() const { return loadFailed_; }
    // The title: the file name, " *" while the document has unsaved changes.
    void refreshTitle();
    // The document the window shows; its operations are the only way the
    // model changes. The accessors below are shorthands for it.
    Document& document() override { return document_; }
    const Document& document() const override { return document_; }
    Model& model() { return document_.model(); }
    const Model& model() const { return document_.model(); }
    SettingsBlock& settings() { return document_.settings(); }
    const SettingsBlock& settings() const { return document_.settings(); }
    Clipboard& clipboard() { return clipboard_; }
    EngineArrays* engineArrays() const { return engineArrays_; }
    bool isModified() const { return document_.modified(); }
    bool needsRender() const { return document_.needsRender(); }
    bool undoAvailable() const { return document_.undoAvailable(); }
    bool redoAvailable() const { return document_.redoAvailable(); }

    // The change pattern for changes made here or by the tools:
    // takeUndoSnapshot() before, documentChanged() after (repaint, modified,
    // and needs-render when the sound can change). Document operations that
    // change on their own are followed by documentChanged(...) too.
    void takeUndoSnapshot() override;
    void documentChanged(bool soundChanged = true) override;
    // Also tells the palette's Render-to-RAM button (needsRenderChanged).
    void setNeedsRender(bool needsRender);

    // Snap and f0 checks, DSP items, Undo and Redo for the menu
    // (commandEnabled, commandChecked).
    void applyMenuStates();

    // --- commands of this window ----------------------------------------------
    // Save (103): Save As for an untitled document; true when the file was written.
    bool save();
    // Save As (104): asks for a name, closes the 3D views, writes; true when written.
    bool saveAs();
    // Writes the document to path; on success it takes that name and is
    // unchanged. A failure is reported and changes nothing.
    bool writeTo(const QString& path);
    // Print (105) without the dialog: clears the selection, then draws one page.
    bool printTo(QPrinter& printer);
    // The document's printer, kept between Printer setup and Print.
    QPrinter& printer();
    void toggleSnapToGrid();
    void toggleShowF0();
    void showInfo();
    // Unselects every element and repaints.
    void clearSelection();

    // --- render, DSP and settings commands (editor_window_render.cpp) ----------------
    // 150, 802 to 806, 810 and 811; false for every other number.
    bool handleRenderCommand(int number);
    void editDefaultGraph(); // 150
    // 802: sends the model to the board, which plays it until Space (802
    // again) or Escape stops it; the title and palette button 12 show it.
    void renderOnDsp();
    // Sends the model to the board. Any other document playing there stops
    // first: a model sent without Render on DSP (opened, edited) is not heard.
    void sendModelToDsp();
    // Silences the board (it is reset and its program loaded again), then
    // sends this document's converter settings and default curve.
    void stopDsp();
    // Whether the board plays this document's model (one document at a time).
    // The emulated board is heard only then.
    bool runsOnDsp() const;
    // The document the board plays, if any.
    static EditorWindow* dspRunner();
    // What the title adds while the board plays this document: that it plays,
    // how to stop it, and why it sounds lower than a render when the board's
    // range clamps the model's coefficients.
    QString dspPlayingNote() const;
    // Palette button 12 held down exactly while this document plays on the board.
    void showDspButton();
    void editConverter();      // 803, AD/DA
    void editRenderOptions();  // 804
    void renderToDisk();       // 805
    void renderToRamCommand(); // 806
    // Plays a sound of this document (its render, or its Sound window's file)
    // to the end or until Escape; closing the document meanwhile stops it.
    // Returns the player's code.
    PlayResult playSound(const std::string& path);
    void render3dView(); // 810
    // Shows palette button k pressed or released, painted at once (the
    // render commands hold theirs down while they run).
    void showButton(int k, bool pressed);
    // The routine behind 806 and 805: renders afresh when the sound needs it,
    // else plays KYMTEMP.WAV again. 0, or the run's error code (nothing is
    // played then); 0 without doing anything while another render runs.
    // playIt false renders without playing (805 plays once the file is written).
    int renderToRam();
    int renderToRam(bool playIt);
    // Whether a sound of this document plays now (see playSound).
    bool playsSound() const;

    // --- views and painting ---------------------------------------------------
    // A 3D view of this document: closed before the document saves under a
    // new name or goes. The view stays owned by its subwindow.
    void registerView(QWidget* view);
    void closeViews();
    // The outer size of the window when it was last in its normal state
    // (neither minimised nor maximised); moves are limited by it.
    QSize normalSize() const { return normalSize_.isEmpty() ? size() : normalSize_; }
    // Top-left canvas pixel shown in the viewport.
    QPoint scrollOrigin() const override;
    // Draws the document into painter (canvas, printer).
    void paintDocument(QPainter& painter);

    // --- ToolContext: what the editing tools use ------------------------------
    QSize positionLimits() const override;
    QScrollBar* scrollBar(Qt::Orientation orientation) const override;
    int selectedTool() const override;
    void selectTool(int tool) override;
    QWidget* dialogOwner() override { return this; }
    QWidget* canvas() const override { return viewport(); }
    void renderOnClick() override;

signals:
    // The window became the active one: the panels come to the top, the
    // menus show the document group, the palette its editor mode.
    void activated();
    // A menu command's state as this document has it; the main window shows
    // it while the document is active (or no window is).
    void commandEnabled(int command, bool enabled);
    void commandChecked(int command, bool checked);
    // The sound is (or is no longer) out of date: the palette's RAM button.
    void needsRenderChanged(bool needsRender);
    // The DSP should get the model, the default curve, the converter settings.
    void modelToDsp(const kymata::Document& document);
    void curveTableToDsp(const kymata::Document& document);
    void converterSettingsToDsp(const kymata::Document& document);
    // The board is to be silenced: reset quietly, its program loaded again.
    void dspResetRequested();
    // Render 3D-View (810): a 3D view of this document is wanted.
    void view3dRequested(kymata::EditorWindow* window);
    // The document was written under path (Save As): a recent file.
    void savedAs(const QString& path);
    // The window counts among the open editors from open() until it goes.
    void openEditorsChanged();
    // A change that can change the sound (the model, its markers or render
    // options), after it was made: the live instrument plays it afresh.
    void soundChanged();
    // Instrument (811): this document is to be played live.
    void instrumentRequested(kymata::EditorWindow* window);
    // A fresh render of this document was written to path and is about to
    // play: its Sound window shows it.
    void soundRendered(kymata::EditorWindow* window, const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void load();
    // Selection, clipboard, undo and generator commands (editor_window_edit.cpp);
    // false for any other number.
    bool handleEditCommand(int number);
    void updateScrollSteps();
    QPoint canvasPos(QMouseEvent* event) const;

    QString fileName_;
    Clipboard& clipboard_;
    EngineArrays* engineArrays_;
    QPointer<ToolPalette> palette_;
    bool counted_ = false;
    bool closeApproved_ = false;
    bool loadFailed_ = false;
    bool silentSound_ = false; // the last render to RAM was silent
    QSize normalSize_;
    Document document_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<ToolDispatcher> tools_;
    QList<QPointer<QWidget>> views_;
};

} // namespace kymata
