// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Normal modes of a model's linearised network, as the engine's recurrence rings
// them at a sample rate: the model's pitch and stability, known before it sounds.
#include "core/analysis/notes.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <vector>

namespace kymata {

struct ModeAnalysis {
    double sampleRate = 0.0;
    // Frequencies of the oscillating modes in Hz, ascending, as the engine's
    // recurrence rings them at sampleRate; a mode past Nyquist (unstable) is
    // listed at sampleRate / 2. Modes without a restoring force (a free-floating
    // group, a net negative stiffness) do not oscillate and are not listed.
    std::vector<double> frequenciesHz;
    // From AnalyseHeardModes only (else empty): how clearly each mode of
    // frequenciesHz is heard, 0..1 of the clearest in either output.
    std::vector<double> heardWeights;
    bool hasFreeMass = false;          // any mass that moves
    bool hasLinearFundamental = false; // at least one mode > 0 Hz (or a measured pitch)
    // The fundamental: the lowest mode > 0 from AnalyseModes; the pitch a
    // listener hears from AnalyseHeardModes (0 when none).
    double fundamentalHz = 0.0;
    double lowestModeHz = 0.0; // the lowest mode > 0, heard or not
    // Where fundamentalHz comes from.
    enum class Pitch { kLowestMode, kLowestHeardMode, kMeasured };
    Pitch pitch = Pitch::kLowestMode;
    // Eigenvalues of M^-1 K (1/s^2) of the fundamental and of the stiffest mode;
    // the instrument scales and corrects its voices from them. 0 when none. A
    // measured fundamental has the eigenvalue that rings at its frequency.
    double fundamentalLambda = 0.0;
    double lambdaMax = 0.0;
    bool stable = true; // lambdaMax / fs^2 < 4
    // The lowest sample rate at which the network stays stable (sqrt(lambdaMax) / 2),
    // 0 when nothing oscillates. Any rate above it is stable.
    double minStableSampleRate = 0.0;
    // The link and the mass with the highest local rate k / m: what to soften or
    // make heavier when the network is unstable. Model positions, -1 when none.
    int stiffestLink = -1;
    int stiffestMass = -1;
};

// The modes of model at sample rate fs (> 0). Masses that cannot move in the
// linear network are ground: fixed masses, masses of weight 0 and the input
// masses (the engine sets those from the input signal before every step).
// Norm links act by their stiffness, Energy links by the negated stiffness (they
// push instead of pull), Gum links by their curve's stiffness at rest; Bow and
// Hammer links and all damping add nothing. Links or markers naming no mass are
// ignored. Dense eigen-solve per connected group: up to ~1 s for the largest
// model in an optimised build, so call it off the interface thread.
ModeAnalysis AnalyseModes(const Model& model, const SettingsBlock& settings, double fs);

// The modes as a listener hears them: AnalyseModes, plus how strongly the
// start state (and, with an input file, the input masses) excite each mode and
// the output masses pick it up, over the first second with the modes' damping.
// A mode is heard when it reaches kHeardFraction of the clearest one in either
// output; the fundamental is the lowest mode heard. Where Gum or Energy links
// act (their pitch moves with the amplitude), or where no mode is heard but
// the outputs sound, it is measured from a short render instead: the lowest
// strong partial of the model's render from its drawn state (at most 4 s).
ModeAnalysis AnalyseHeardModes(const Model& model, const SettingsBlock& settings, double fs);

inline constexpr double kHeardFraction = 0.1; // -20 dB

// Whether mode i of an analysis from AnalyseHeardModes is heard.
inline bool ModeHeard(const ModeAnalysis& modes, std::size_t i) {
    return i < modes.heardWeights.size() && modes.heardWeights[i] >= kHeardFraction;
}

// The frequency at which the engine's recurrence at fs rings a mode of eigenvalue
// lambda (1/s^2): fs / (2 pi) * acos(1 - lambda / (2 fs^2)); 0 for lambda <= 0,
// fs / 2 at and beyond the stability limit lambda = 4 fs^2.
double DiscreteModeFrequency(double lambda, double fs);

} // namespace kymata
