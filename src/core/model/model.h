// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "core/model/element_collection.h"
#include "core/model/link.h"
#include "core/model/mass.h"
#include "core/model/text_element.h"

namespace kymata {

inline constexpr int kMaxMasses = 1296;
inline constexpr int kMaxLinks = 1024;
inline constexpr int kMaxTexts = 1024;

// The three collections of a document, the clipboard or an undo snapshot.
// Masses are identified by their position; links name masses by position.
struct Model {
    ElementCollection<Mass> masses{20, 20, kMaxMasses};
    ElementCollection<Link> links{20, 20, kMaxLinks};
    ElementCollection<TextElement> texts{80, 80, kMaxTexts};

    friend bool operator==(const Model&, const Model&) = default;
};

} // namespace kymata
