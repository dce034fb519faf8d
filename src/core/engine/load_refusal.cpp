// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/load_refusal.h"

namespace kymata {

// Turns a load result into a string literal, which lives for the whole run and must not be freed.
const char* LoadRefusalText(LoadResult result) {
    switch (result) {
    case LoadResult::kOk:
        return "";
    case LoadResult::kTooManyMasses:
        return "the model has more masses than the engine holds";
    case LoadResult::kTooManyLinks:
        return "the model has more links than the engine holds";
    case LoadResult::kBadMassIndex:
        return "a link or a marker names a mass the model does not have";
    case LoadResult::kBadSampleRate:
        return "the sample rate is 0 Hz";
    }
    // Reached by values without a case above; having no default label lets compilers warn about a
    // missing enumerator.
    return "the model cannot be loaded";
}

} // namespace kymata
