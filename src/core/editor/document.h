// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A model document without its window: the model, its settings block, the
// one-level undo and redo states and the flags the window shows. Every
// operation that changes the document follows one pattern: take the undo
// snapshot, change, mark the document modified and, when the sound can
// change, in need of rendering. The editor window owns a Document, calls these
// operations and repaints; the model and settings are changed through them
// only.
#include "core/editor/clipboard.h"
#include "core/editor/mass_random.h"
#include "core/model/file_result.h"
#include "core/model/geometry.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kymata {

// The fields an element dialog reports changed, as a bit mask.
enum MassFields : int { kMassFieldM = 1, kMassFieldZ0 = 2, kMassFieldV0 = 4 };
enum LinkFields : int {
    kLinkFieldDamping = 1,
    kLinkFieldStiffness = 2,
    kLinkFieldType = 4,
    kLinkFieldReverse = 8,
    kLinkFieldCurve = 32,
};

// Which kinds of element a click or a rectangle met.
struct ElementHits {
    bool mass = false;
    bool link = false;
    bool text = false;
};

// What became of a new link.
enum class LinkResult {
    kAdded,
    kFull,    // the links collection is full: a change without a new link
    kRefused, // the masses are one, missing or joined already: nothing changed
};

class Document {
public:
    // An empty document with the default settings; in need of rendering, not
    // modified, nothing to undo or redo, paste count 1.
    Document() = default;

    const Model& model() const { return model_; }
    const SettingsBlock& settings() const { return settings_; }
    // Direct access for loading, the tests and the commands that edit the
    // settings in a dialog; take the undo snapshot first and call
    // FinishChange afterwards.
    Model& model() { return model_; }
    SettingsBlock& settings() { return settings_; }

    bool modified() const { return modified_; }
    bool needsRender() const { return needsRender_; }
    bool undoAvailable() const { return undoAvailable_; }
    bool redoAvailable() const { return redoAvailable_; }
    int pasteCount() const { return pasteCount_; }

    void setModified(bool value) { modified_ = value; }
    // Set by a change of the sound, cleared by each render to RAM.
    void setNeedsRender(bool value) { needsRender_ = value; }

    // --- files ---------------------------------------------------------------
    // Loads path (.kym or .json). On success the document holds the file; on
    // refusal (a file that cannot be read or is damaged, or numbers the engine
    // cannot compute with, kDamaged: see CheckModelNumbers) it keeps its model
    // and settings and the result says why. Either way undo and redo become
    // unavailable, the document unmodified and in need of rendering.
    FileResult load(const std::string& path);
    // Saves to path (.kym or .json) through a temporary file. Clears the
    // modified flag only on success; on failure the old file is untouched.
    bool save(const std::string& path, std::string* error);

    // --- the change pattern --------------------------------------------------
    // Copies model and settings into the undo state; undo becomes available,
    // redo unavailable.
    void takeUndoSnapshot();
    // Marks the document modified and, when soundChanged, in need of rendering.
    void finishChange(bool soundChanged = true);

    // Back to the undo state; the state left becomes the redo state. False
    // (nothing changes) when undo is unavailable.
    bool undo();
    // Back to the redo state, after taking the undo snapshot. False when redo
    // is unavailable.
    bool redo();

    // --- selection (no snapshot, not a change) -------------------------------
    void selectByKind(bool masses, bool links, bool texts);
    void selectAll() { selectByKind(true, true, true); }
    void selectAllLinks() { selectByKind(false, true, false); }
    void deselectAll() { selectByKind(false, false, false); }

    // --- clipboard -----------------------------------------------------------
    // Deletes the selection, renumbering links and markers (Del, Alt+Backspace).
    void clear();
    // Puts the selection on the clipboard; the document does not change.
    void copy(Clipboard& clipboard);
    // Copy, then Clear, as one change.
    void cut(Clipboard& clipboard);
    // Inserts the clipboard's content, selected, 48 pixels times the paste
    // count right of and below where it was copied, and deselects everything
    // else. When the masses collection cannot take every clipboard mass,
    // nothing changes and *error says why.
    bool paste(const Clipboard& clipboard, std::string* error);

    // --- editing on the canvas (document_edits.cpp) ---------------------------
    // Each takes the undo snapshot and marks the change unless it says
    // otherwise. Positions are canvas pixels.

    // A free or fixed mass exactly at (x, y) (not snapped), then the only
    // selected element. Its index, or -1 when the collection is full (the
    // selection is cleared all the same).
    int addMass(int x, int y, bool fixed);
    // A text element with the default text, like AddMass; no change of the sound.
    int addText(int x, int y);
    // A new link from mass a to mass b with the default curve, then the only
    // selected element.
    LinkResult addLink(int a, int b);
    // A copy of link index from mass a to mass b; afterwards the copied link
    // is the only selected element.
    LinkResult copyLink(int index, int a, int b);
    // Puts a marker (inputLeft ... faderRight) on mass and clears the selection.
    void setMarker(std::int32_t SettingsBlock::*marker, int mass);
    // Moves the selected masses and text elements by (dx, dy) within
    // [0, maxX] x [0, maxY], snapped when Snap to Grid is on. Positions are
    // layout only: no change of the sound.
    void moveSelection(int dx, int dy, int maxX, int maxY);

    // The double click's dialogs: the caller takes the undo snapshot before
    // its dialog (a cancelled dialog replaces the undo state too), these then
    // apply what the dialog confirmed. Element index takes edited as it
    // stands; the fields named in the mask go to every other selected free
    // mass or selected link; a text goes to every selected text element.
    void applyMassEdit(int index, const Mass& edited, int fields);
    void applyLinkEdit(int index, const Link& edited, int fields);
    void applyTextEdit(int index, const TextElement& edited);

    // The settings a dialog confirmed (the caller took the snapshot before
    // it): the default curve changes no link there is, so not the sound; the
    // render options change what a render gives.
    void setDefaultCurve(const Curve& curve);
    void setRenderOptions(const RenderOptions& options);

    // A fader moved (1 left, 2 right, value -1..1): the fader mass's z0
    // becomes 1000 * value millimetres unless it is fixed or an input mass.
    // No undo snapshot; the document is changed even when no mass moves.
    // False, and nothing happens, when the model has no mass.
    bool applyFader(int fader, double value);

    // --- selection on the canvas (no snapshot, not a change) -----------------
    // Which kinds of selected element the probe at (x, y) meets.
    ElementHits selectedAt(int x, int y) const;
    // A click at (x, y): the first mass hit becomes selected, else the first
    // link hit; the first text element hit is selected too. Every other
    // element is deselected unless shift. Says which kinds were picked.
    ElementHits pickAt(int x, int y, bool shift);
    // Every element area meets becomes selected; the others are deselected
    // unless shift.
    void selectInRectangle(const Rect& area, bool shift);

    // --- toggles (a change, but not of the sound) ---------------------------
    void toggleSnapToGrid();
    void toggleShowF0();

    // --- generators ----------------------------------------------------------
    void makeCube();
    void makeRectangle();
    void makeString();
    void makeLine();
    void makePlate();
    // amount is the confirmed input (limited to 0..999999), or nothing when
    // the user cancelled: the snapshot and the flags are still taken.
    void randomizeMasses(std::optional<int> amount, MassRandom& random = MassRandom::shared());

private:
    Model model_;
    SettingsBlock settings_;
    Model undoModel_;
    SettingsBlock undoSettings_;
    Model redoModel_;
    SettingsBlock redoSettings_;
    bool modified_ = false;
    bool needsRender_ = true;
    bool undoAvailable_ = false;
    bool redoAvailable_ = false;
    int pasteCount_ = 1;
};

} // namespace kymata
