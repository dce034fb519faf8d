// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the emulated DSP program holds after a download: the model's masses and
// links decoded from their 24-bit words, and the curve table. The network
// steps through the software engine's kernel, on the coefficients as the
// board received them, with the board's own curve lookup.
#include "core/engine/engine_kernel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kymata {

// Objects handed from the host side to the audio side and back for freeing.
struct DspShared {
    virtual ~DspShared() = default;
};

// The default curve as downloaded: entry e is the curve value (in curve units
// divided by 101) at x = -100 + 0.04 e.
struct DspCurveTable final : DspShared {
    std::array<double, 5000> entries{};

    // Friction coefficient for a relative velocity v in m/s (0 at and beyond
    // +-1000 m/s), in the units the engine uses.
    double bow(double v) const;
    // Stiffness in N/m for an elongation d in metres; beyond +-1 m the end
    // entries hold.
    double gum(double d) const;
};

class DspNetwork final : public DspShared {
public:
    static constexpr int kMassCapacity = 1297;
    static constexpr int kLinkCapacity = 1025;

    // Builds the network from the words of host command 27 (without the
    // command itself) for the converter rate fs. Null when the stream is not
    // a model stream (bad counts or length). Indices that name no mass make
    // their link or marker inactive.
    static DspNetwork* fromStream(const std::vector<std::uint32_t>& words, double fs);
    // How many words a model stream has, once its first six words are known
    // (0 when the counts exceed the capacities).
    static std::size_t streamLength(std::uint32_t massCount, std::uint32_t linkCount);

    // Forces the input masses, steps, reads the output masses.
    void advance(double inLeft, double inRight, const DspCurveTable& table, double& outLeft,
                 double& outRight);
    // Fader 0 or 1: its mass jumps to v metres at rest, unless it is fixed,
    // an input mass or no mass.
    void moveFader(int fader, double v);

    // Levels l and r (metres) by the largest magnitude each channel has
    // reached so far in this network, with a floor of 1e-12 m.
    void level(double& l, double& r);

    int massCount() const { return kernel_.massCount(); }
    double z(int i) const { return kernel_.z(i); }
    double fs() const { return fs_; }

private:
    DspNetwork(int masses, int links);
    bool valid(std::int32_t i) const { return i >= 0 && i < massCount(); }
    void step(const DspCurveTable& table);

    static constexpr double kLevelFloor = 1.0e-12;
    double fs_ = 24000.0;
    double peak_[2] = {kLevelFloor, kLevelFloor};
    std::int32_t inLeft_ = -1, inRight_ = -1, outLeft_ = -1, outRight_ = -1;
    std::int32_t fader_[2] = {-1, -1};
    // The masses and the links that name two masses. Each mass sums its
    // forces as the board does: Norm and Energy links first, then Hammer, Bow
    // and Gum, each kind in stream order.
    EngineKernel kernel_;
};

} // namespace kymata
