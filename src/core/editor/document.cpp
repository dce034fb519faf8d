// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/document.h"

#include "core/editor/generators.h"
#include "core/editor/selection.h"
#include "core/model/model_check.h"
#include "core/model/model_file.h"

namespace kymata {

bool Document::Load(const std::string& path, std::string* error) {
    // Read aside: a file whose numbers the engine cannot compute with is refused
    // as a whole, the way a damaged one is.
    Model model;
    SettingsBlock settings = settings_;
    const bool ok = LoadModelFile(path, model, settings, error) && CheckModelNumbers(model, error);
    if (ok) {
        model_ = std::move(model);
        settings_ = settings;
    }
    // The undo and redo states stay as they are but are no longer offered.
    undoAvailable_ = false;
    redoAvailable_ = false;
    modified_ = false;
    needsRender_ = true;
    return ok;
}

bool Document::Save(const std::string& path, std::string* error) {
    if (!SaveModelFile(path, model_, settings_, error)) return false;
    modified_ = false;
    return true;
}

void Document::TakeUndoSnapshot() {
    DeepCopy(model_, undoModel_);
    undoSettings_ = settings_;
    undoAvailable_ = true;
    redoAvailable_ = false;
}

void Document::FinishChange(bool soundChanged) {
    modified_ = true;
    if (soundChanged) needsRender_ = true;
}

bool Document::Undo() {
    if (!undoAvailable_) return false;
    DeepCopy(model_, redoModel_);
    redoSettings_ = settings_;
    DeepCopy(undoModel_, model_);
    settings_ = undoSettings_;
    FinishChange();
    undoAvailable_ = false;
    redoAvailable_ = true;
    return true;
}

bool Document::Redo() {
    if (!redoAvailable_) return false;
    TakeUndoSnapshot();
    DeepCopy(redoModel_, model_);
    settings_ = redoSettings_;
    FinishChange();
    return true;
}

void Document::SelectByKind(bool masses, bool links, bool texts) {
    SetSelectionByKind(model_, masses, links, texts);
}

void Document::Clear() {
    TakeUndoSnapshot();
    DeleteMarkedElements(model_, 1, &settings_);
    FinishChange();
}

void Document::Copy(Clipboard& clipboard) {
    pasteCount_ = 1;
    clipboard.CopySelection(model_);
}

void Document::Cut(Clipboard& clipboard) {
    TakeUndoSnapshot();
    pasteCount_ = 1;
    clipboard.CopySelection(model_);
    DeleteMarkedElements(model_, 1, &settings_);
    FinishChange();
}

bool Document::Paste(const Clipboard& clipboard, std::string* error) {
    if (!clipboard.FitsInto(model_, error)) return false;
    TakeUndoSnapshot();
    SetSelectionByKind(model_, false, false, false);
    clipboard.PasteInto(model_, kGeneratorSpacing * pasteCount_);
    ++pasteCount_;
    FinishChange();
    return true;
}

void Document::ToggleSnapToGrid() {
    TakeUndoSnapshot();
    settings_.snapToGrid = settings_.snapToGrid ? 0 : 1;
    FinishChange(false);
}

void Document::ToggleShowF0() {
    TakeUndoSnapshot();
    settings_.showF0 = settings_.showF0 ? 0 : 1;
    FinishChange(false);
}

void Document::Cube() {
    TakeUndoSnapshot();
    MakeCube(model_, settings_.defaultCurve);
    FinishChange();
}

void Document::MakeRectangle() {
    TakeUndoSnapshot();
    kymata::MakeRectangle(model_);
    FinishChange();
}

void Document::String() {
    TakeUndoSnapshot();
    MakeString(model_, settings_.defaultCurve);
    FinishChange();
}

void Document::MakeLine() {
    TakeUndoSnapshot();
    kymata::MakeLine(model_);
    FinishChange();
}

void Document::Plate() {
    TakeUndoSnapshot();
    MakePlate(model_, settings_.defaultCurve);
    FinishChange();
}

void Document::RandomMass(std::optional<int> amount, MassRandom& random) {
    TakeUndoSnapshot();
    if (amount) RandomizeMasses(model_, *amount, random);
    FinishChange();
}

} // namespace kymata
