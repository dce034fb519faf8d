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
    bool hasFreeMass = false;          // any mass that moves
    bool hasLinearFundamental = false; // at least one mode > 0 Hz
    double fundamentalHz = 0.0;        // lowest mode > 0 (0 when none)
    // Eigenvalues of M^-1 K (1/s^2) of the fundamental and of the stiffest mode;
    // the instrument scales and corrects its voices from them. 0 when none.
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

// The frequency at which the engine's recurrence at fs rings a mode of eigenvalue
// lambda (1/s^2): fs / (2 pi) * acos(1 - lambda / (2 fs^2)); 0 for lambda <= 0,
// fs / 2 at and beyond the stability limit lambda = 4 fs^2.
double DiscreteModeFrequency(double lambda, double fs);

} // namespace kymata
