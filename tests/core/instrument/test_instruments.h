// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Models built in code for the instrument tests.
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_model.h"

#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kymata::testing {

// A plucked string of n masses between two posts (masses 0 and 1), lightly
// damped, heard at a third of its length; the fader masses on the string.
inline void PluckedString(int n, Model& model, SettingsBlock& settings, double damping = 20.0) {
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    for (int i = 0; i < n; ++i) {
        const double shape = i < n / 4 ? i / (n / 4.0) : (n - i) / (n - n / 4.0);
        model.masses.insert(MakeMass(30.0, shape, 0.0));
    }
    for (int i = 0; i <= n; ++i)
        model.links.insert(
            MakeLink(i == 0 ? 0 : i + 1, i == n ? 1 : i + 2, kLinkNorm, 0.3, damping));
    settings.setMarkerIndices({0, 1, 2 + n / 3, 2 + n / 3 + 1, 2 + n / 2, 2 + n / 2 + 1});
}

inline std::unique_ptr<InstrumentModel> PrepareOrFail(const Model& model,
                                                      const SettingsBlock& settings, double fs,
                                                      const InstrumentOptions& options = {}) {
    std::string error;
    auto m = InstrumentModel::prepare(model, settings, "", fs, options, error);
    EXPECT_TRUE(m) << error;
    return m;
}

// Both channels of what an instrument played.
struct Stereo {
    std::vector<float> left, right;
};

// Runs the instrument for frames samples in blocks of block frames, appending to out.
inline void Render(Instrument& in, int frames, Stereo& out, int block = 256) {
    std::vector<float> l(static_cast<std::size_t>(block)), r(static_cast<std::size_t>(block));
    for (int done = 0; done < frames;) {
        const int n = std::min(block, frames - done);
        in.process(l.data(), r.data(), n);
        out.left.insert(out.left.end(), l.begin(), l.begin() + n);
        out.right.insert(out.right.end(), r.begin(), r.begin() + n);
        done += n;
    }
}

} // namespace kymata::testing
