// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/document.h"

#include "core/editor/generators.h"
#include "core/editor/selection.h"
#include "core/model/model_check.h"
#include "core/model/model_file.h"

namespace kymata {

// Holds the operations on the document as a whole: files, undo and redo, clipboard, toggles and
// generators. Those that change the content take the undo snapshot first, then change the model or
// settings, then call finishChange to set the flags. Undo and redo swap whole copies of model and
// settings, so one snapshot covers any change. Loading is the exception: it replaces the content
// without a snapshot and withdraws both states.
FileResult Document::load(const std::string& path) {
    // Read aside: a file whose numbers the engine cannot compute with is refused
    // as a whole, the way a damaged one is.
    Model model;
    // Starts from the present settings, so anything the loader does not set keeps its value.
    SettingsBlock settings = settings_;
    FileResult result = LoadModelFile(path, model, settings);
    std::string reason;
    // The numbers are checked only after a successful load, so a loader's own error is never
    // replaced by this one.
    if (result && !CheckModelNumbers(model, &reason))
        result = FileRefused(FileError::kDamaged, std::move(reason));
    if (result) {
        model_ = std::move(model);
        settings_ = settings;
    }
    // The undo and redo states stay as they are but are no longer offered.
    undoAvailable_ = false;
    redoAvailable_ = false;
    modified_ = false;
    needsRender_ = true;
    return result;
}

bool Document::save(const std::string& path, std::string* error) {
    if (!SaveModelFile(path, model_, settings_, error)) return false;
    modified_ = false;
    return true;
}

void Document::takeUndoSnapshot() {
    DeepCopy(model_, undoModel_);
    undoSettings_ = settings_;
    undoAvailable_ = true;
    redoAvailable_ = false;
}

void Document::finishChange(bool soundChanged) {
    modified_ = true;
    if (soundChanged) needsRender_ = true;
}

// The present state must be saved for redo before the undo state overwrites it. The result counts
// as a change, so the document is modified even if it now equals the saved file.
bool Document::undo() {
    if (!undoAvailable_) return false;
    DeepCopy(model_, redoModel_);
    redoSettings_ = settings_;
    DeepCopy(undoModel_, model_);
    settings_ = undoSettings_;
    finishChange();
    undoAvailable_ = false;
    redoAvailable_ = true;
    return true;
}

bool Document::redo() {
    if (!redoAvailable_) return false;
    // Makes the state being left available to undo and withdraws redo, but leaves redoModel_ and
    // redoSettings_ untouched for the lines below. Undo and redo can therefore alternate without
    // end.
    takeUndoSnapshot();
    DeepCopy(redoModel_, model_);
    settings_ = redoSettings_;
    finishChange();
    return true;
}

void Document::selectByKind(bool masses, bool links, bool texts) {
    SetSelectionByKind(model_, masses, links, texts);
}

void Document::clear() {
    takeUndoSnapshot();
    // Passing the settings lets the markers be renumbered along with the links.
    DeleteMarkedElements(model_, 1, &settings_);
    finishChange();
}

void Document::copy(Clipboard& clipboard) {
    pasteCount_ = 1;
    clipboard.copySelection(model_);
}

void Document::cut(Clipboard& clipboard) {
    takeUndoSnapshot();
    pasteCount_ = 1;
    // Has to come before the deletion, which removes the very elements being copied.
    clipboard.copySelection(model_);
    DeleteMarkedElements(model_, 1, &settings_);
    finishChange();
}

bool Document::paste(const Clipboard& clipboard, std::string* error) {
    // Checked before the snapshot, so a refused paste leaves the undo and redo states alone.
    if (!clipboard.fitsInto(model_, error)) return false;
    takeUndoSnapshot();
    SetSelectionByKind(model_, false, false, false);
    // The offset grows with each paste, 48 pixels and then 96, so that repeated pastes do not
    // cover each other; copy and cut start it again at 1.
    clipboard.pasteInto(model_, kGeneratorSpacing * pasteCount_);
    ++pasteCount_;
    finishChange();
    return true;
}

void Document::toggleSnapToGrid() {
    takeUndoSnapshot();
    settings_.snapToGrid = settings_.snapToGrid ? 0 : 1;
    finishChange(false);
}

void Document::toggleShowF0() {
    takeUndoSnapshot();
    settings_.showF0 = settings_.showF0 ? 0 : 1;
    finishChange(false);
}

void Document::makeCube() {
    takeUndoSnapshot();
    MakeCube(model_, settings_.defaultCurve);
    finishChange();
}

void Document::makeRectangle() {
    takeUndoSnapshot();
    kymata::MakeRectangle(model_);
    finishChange();
}

void Document::makeString() {
    takeUndoSnapshot();
    MakeString(model_, settings_.defaultCurve);
    finishChange();
}

void Document::makeLine() {
    takeUndoSnapshot();
    kymata::MakeLine(model_);
    finishChange();
}

void Document::makePlate() {
    takeUndoSnapshot();
    MakePlate(model_, settings_.defaultCurve);
    finishChange();
}

void Document::randomizeMasses(std::optional<int> amount, MassRandom& random) {
    takeUndoSnapshot();
    if (amount) RandomizeMasses(model_, *amount, random);
    finishChange();
}

} // namespace kymata
