// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Brings four voice lanes stepped factor times a host sample down to the host
// rate: a linear-phase low-pass (windowed sinc, its edge just below the host's
// Nyquist, about 70 dB down past it) and every factor-th sample kept. The
// taps are made once for every factor; the history is allocated up front, so
// pushing samples is real-time safe.
#include <array>
#include <vector>

namespace kymata {

class Decimator {
public:
    static constexpr int kLanes = 4;
    static constexpr int kMaxFactor = 32;
    // Taps per host sample: the filter is kTapsPerFactor * factor long.
    static constexpr int kTapsPerFactor = 32;

    Decimator();

    // Starts afresh at factor (1..kMaxFactor): an empty (silent) history.
    void reset(int factor);
    int factor() const { return factor_; }

    // frames * factor samples of both channels, four lanes each, frame-major
    // (in[4 * n + lane]); writes frames host samples the same way. In place is
    // allowed (out may be in).
    void run(int frames, const double* inLeft, const double* inRight, double* outLeft,
             double* outRight);

private:
    // One channel's history: every sample twice, so that a filter's window is
    // always one contiguous stretch.
    struct Channel {
        std::vector<double> ring; // 2 * kLength * kLanes
    };
    static constexpr int kLength = kTapsPerFactor * kMaxFactor;

    void push(Channel& c, const double* lanes);
    void filter(const Channel& c, double* out) const;

    int factor_ = 1;
    int phase_ = 0;
    int write_ = 0;
    std::array<Channel, 2> channels_;
    const std::vector<double>* taps_ = nullptr; // reversed, for the current factor
};

} // namespace kymata
