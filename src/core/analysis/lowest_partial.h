// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The partials of a stretch of sound, for telling the pitch a listener hears
// from a render.
#include <vector>

namespace kymata {

// The frequency (Hz) of the lowest partial of samples (at fs) whose peak in a
// Hann-windowed spectrum reaches fraction of the strongest one above 20 Hz;
// refined between bins by a parabola through the log magnitudes. 0 when the
// sound is silent or has no partial above 20 Hz. The spectrum is as long as
// the largest power of two that fits, zero-padded twice over.
double LowestStrongPartial(const std::vector<double>& samples, double fs, double fraction = 0.1);

} // namespace kymata
