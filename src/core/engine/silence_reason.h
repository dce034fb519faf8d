// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a model renders silence, told from the model alone: a user who drew a
// model and hears nothing learns what to change. The engine's every force is
// zero at rest (springs, dampers, hammers, the bow's friction, rubber), so a
// model in which nothing starts displaced or moving and no input drives a
// mass stays at rest, and outputs on fixed masses never move (a new model's
// markers are all on its first mass).
#include "core/model/model.h"
#include "core/model/settings_block.h"

namespace kymata {

enum class SilenceReason {
    kNone,                 // the model's parts do not tell (it should sound)
    kOutputsOnFixedMasses, // both outputs name fixed masses (or no mass)
    kNothingMoves,         // no displacement, no velocity, no input
};

// The first reason that holds, in the order above after kNone.
SilenceReason WhySilent(const Model& model, const SettingsBlock& settings);

// What the user reads for a reason; for kNone, the outputs' plain state.
const char* SilenceMessage(SilenceReason reason);

} // namespace kymata
