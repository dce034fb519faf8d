// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/silence_reason.h"

namespace kymata {

namespace {

// Judges from the model and settings alone whether a run can sound, without stepping the engine.
// The outputs are tested first, then the input, then each mass's starting state, and the first
// test that decides returns.
bool IsMass(const Model& model, int index) {
    return index >= 0 && index < model.masses.count();
}

// The range test runs first, so an index such as -1 never reaches masses[index].
bool IsFreeMass(const Model& model, int index) {
    return IsMass(model, index) && !model.masses[index].fixed;
}

} // namespace

SilenceReason WhySilent(const Model& model, const SettingsBlock& settings) {
    const int outputs[] = {settings.outputLeft, settings.outputRight};
    bool anyFreeOutput = false;
    for (int out : outputs)
        anyFreeOutput = anyFreeOutput || IsFreeMass(model, out);
    if (!anyFreeOutput) return SilenceReason::kOutputsOnFixedMasses;

    const bool hasInput = !settings.renderOptions.inputFileString().empty();
    // One input on a mass is enough, fixed or free. A file name with neither input on a mass falls
    // through to the starting states.
    if (hasInput && (IsMass(model, settings.inputLeft) || IsMass(model, settings.inputRight)))
        return SilenceReason::kNone;
    // A fixed mass set off or moving (a bow) pulls on what it is linked to.
    for (int i = 0; i < model.masses.count(); ++i) {
        const Mass& mass = model.masses[i];
        if (mass.z0 != 0.0 || mass.v0 != 0.0) return SilenceReason::kNone;
    }
    return SilenceReason::kNothingMoves;
}

const char* SilenceMessage(SilenceReason reason) {
    switch (reason) {
    case SilenceReason::kOutputsOnFixedMasses:
        return "The outputs are on fixed masses";
    case SilenceReason::kNothingMoves:
        return "Nothing moves: give a mass z0 or v0, or an input";
    default:
        return "The output masses stay at rest";
    }
}

} // namespace kymata
