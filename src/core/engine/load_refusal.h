// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why the engine refused a model, for a person: one text for every caller that
// loads a model into the engine's tables or the instrument's voices.
#include "core/engine/engine_arrays.h"

namespace kymata {

// "the model has more masses than the engine holds", ...; lower case without a
// full stop, to follow "file: ". Empty for kOk.
const char* LoadRefusalText(LoadResult result);

} // namespace kymata
