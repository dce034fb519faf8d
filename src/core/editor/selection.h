// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Operations on a model record that selection, clipboard, undo and the
// generators share. They work on any model record: a document's, the
// clipboard's or an undo snapshot.
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <cstdint>

namespace kymata {

// Sets the selected flag of every mass to masses, of every link to links, of
// every text element to texts.
void SetSelectionByKind(Model& model, bool masses, bool links, bool texts);

// Deletes every element whose selected flag equals flag (1: the selection, 0:
// everything not selected). Deleting a mass deletes every link touching it and
// lowers by one the link ends above it, so links keep their masses. With
// markers given (a document's own settings block), each of the six marker
// indices that is at or above a deleted mass's position and above 0 is
// lowered by one: a marker on a deleted mass moves to the mass before it (or
// stays at 0) and markers on later masses keep their masses.
void DeleteMarkedElements(Model& model, std::uint8_t flag, SettingsBlock* markers);

// Empties destination and copies every element of source into it at the same
// place, keeping the selected flags (text extents become 0). Elements beyond
// a destination collection's maxCount are left out silently, and then so are
// the links that would name a left-out mass. Destination keeps its own
// collection parameters.
void DeepCopy(const Model& source, Model& destination);

struct SelectedMassSummary {
    int count = 0;
    int minX = 32767; // smallest x of a selected mass, 32767 when none
    int minY = 32767; // smallest y, taken separately
    friend bool operator==(const SelectedMassSummary&, const SelectedMassSummary&) = default;
};

SelectedMassSummary SummariseSelectedMasses(const Model& model);

} // namespace kymata
