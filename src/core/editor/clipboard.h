// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clipboard shared by all documents of the program: a model record with
// the same maximum counts as a document's. It keeps its content until the next
// Copy or Cut in any document. The frame owns one and hands it to every
// document operation that needs it.
#include "core/model/model.h"

#include <string>

namespace kymata {

class Clipboard {
public:
    // Replaces the content with the selected masses and text elements of
    // source and those selected links whose two masses are both selected, the
    // links renumbered to the clipboard's masses.
    void copySelection(const Model& source);

    // True when target's collections can take every clipboard mass; false with
    // the reason in *error otherwise (a paste is then refused whole, so that no
    // pasted link can name a mass that was not pasted).
    bool fitsInto(const Model& target, std::string* error) const;

    // Inserts selected copies into target: the links with their masses raised
    // by target's mass count before the paste, then the masses and the text
    // elements moved by offset pixels right and down (neither snapped nor
    // clamped). Links or text elements beyond a full collection are left out.
    // Call only after FitsInto; the caller clears target's selection first.
    void pasteInto(Model& target, int offset) const;

    const Model& model() const { return model_; }
    bool empty() const {
        return model_.masses.empty() && model_.links.empty() && model_.texts.empty();
    }

private:
    Model model_;
};

} // namespace kymata
