// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules a model from outside (a *.KYM or JSON file) must meet before a
// document adopts it. Every reader applies the same rules, so a file accepted
// in one form is accepted in the other, and the editor and the engine can rely
// on them: at most 1296 masses and 1024 links, every link and every marker
// naming an existing mass.
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <string>

namespace kymata {

// The largest element count each collection may declare or hold.
inline constexpr int kMassesKindMax = kMaxMasses;
inline constexpr int kLinksKindMax = kMaxLinks;
inline constexpr int kTextsKindMax = kMaxTexts;

// Checks one collection's stored parameters: 0 <= count <= maxCount <= kindMax,
// count <= limit <= 16380 and 0 <= delta <= 16380. name ("masses", "links",
// "texts") is used in the reason put in *error.
bool CheckCollectionParameters(const char* name, int count, int limit, int delta, int maxCount,
                               int kindMax, std::string* error);

// Checks the whole model: the three collections' parameters, every link's
// masses and the six marker indices (0 is valid in a model without masses).
bool CheckModel(const Model& model, const SettingsBlock& settings, std::string* error);

// Checks the numbers the engine computes with: every moving mass's m is 0 or
// a positive number (a weight of 0 leaves the mass unmoved by any force),
// every mass's z0 and v0 and every link's stiffness and damping are finite.
// The reason names the element by its position, e.g.
// "Mass 12: m must be 0 or a positive number"; it is shown as it stands.
bool CheckModelNumbers(const Model& model, std::string* error);

} // namespace kymata
