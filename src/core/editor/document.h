#pragma once
// A model document without its window: the model, its settings block, the
// one-level undo and redo states and the flags the window shows. Every
// operation that changes the document follows one pattern: take the undo
// snapshot, change, mark the document modified and, when the sound can
// change, in need of rendering. The editor window owns a Document, calls these
// operations and repaints; it never edits the model behind the document's
// back except between TakeUndoSnapshot() and FinishChange() (mouse gestures,
// element dialogs).
#include "core/editor/clipboard.h"
#include "core/editor/mass_random.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <optional>
#include <string>

namespace kymata {

class Document {
public:
    // An empty document with the default settings; in need of rendering, not
    // modified, nothing to undo or redo, paste count 1.
    Document() = default;

    const Model& model() const { return model_; }
    const SettingsBlock& settings() const { return settings_; }
    // Direct access for the editing gestures; take the undo snapshot first and
    // call FinishChange afterwards.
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
    // refusal it keeps its model and settings and *error says why. Either way
    // undo and redo become unavailable, the document unmodified and in need of
    // rendering.
    bool Load(const std::string& path, std::string* error);
    // Saves to path (.kym or .json) through a temporary file. Clears the
    // modified flag only on success; on failure the old file is untouched.
    bool Save(const std::string& path, std::string* error);

    // --- the change pattern --------------------------------------------------
    // Copies model and settings into the undo state; undo becomes available,
    // redo unavailable.
    void TakeUndoSnapshot();
    // Marks the document modified and, when soundChanged, in need of rendering.
    void FinishChange(bool soundChanged = true);

    // Back to the undo state; the state left becomes the redo state. False
    // (nothing changes) when undo is unavailable.
    bool Undo();
    // Back to the redo state, after taking the undo snapshot. False when redo
    // is unavailable.
    bool Redo();

    // --- selection (no snapshot, not a change) -------------------------------
    void SelectByKind(bool masses, bool links, bool texts);
    void SelectAll() { SelectByKind(true, true, true); }
    void SelectAllMasses() { SelectByKind(true, false, false); }
    void SelectAllLinks() { SelectByKind(false, true, false); }
    void SelectAllTexts() { SelectByKind(false, false, true); }
    void DeselectAll() { SelectByKind(false, false, false); }

    // --- clipboard -----------------------------------------------------------
    // Deletes the selection, renumbering links and markers (Del, Alt+Backspace).
    void Clear();
    // Puts the selection on the clipboard; the document does not change.
    void Copy(Clipboard& clipboard);
    // Copy, then Clear, as one change.
    void Cut(Clipboard& clipboard);
    // Inserts the clipboard's content, selected, 48 pixels times the paste
    // count right of and below where it was copied, and deselects everything
    // else. When the masses collection cannot take every clipboard mass,
    // nothing changes and *error says why.
    bool Paste(const Clipboard& clipboard, std::string* error);

    // --- toggles (a change, but not of the sound) ---------------------------
    void ToggleSnapToGrid();
    void ToggleShowF0();

    // --- generators ----------------------------------------------------------
    void Cube();
    void MakeRectangle();
    void String();
    void MakeLine();
    void Plate();
    // amount is the confirmed input (limited to 0..999999), or nothing when
    // the user cancelled: the snapshot and the flags are still taken.
    void RandomMass(std::optional<int> amount, MassRandom& random = MassRandom::Shared());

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
