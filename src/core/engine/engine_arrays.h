// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine tables: a copy of one model in flat arrays and the integration step
// that advances it one sample at a time. Knows nothing of files or windows.
#include "core/engine/curve_eval.h"
#include "core/engine/engine_kernel.h"
#include "core/model/curve.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kymata {

// One link as the engine holds it (also read by the 3D view).
struct LinkCoefficients {
    std::int32_t a = 0;        // first mass: massB when reverse is 1, else massA
    std::int32_t b = 0;        // second mass: massA when reverse is 1, else massB
    std::uint8_t linkType = 0; // as in the link; unknown values act as Hammer
    double zRate = 0.0;        // damping * 1e-9 * fs, N/m
    double kTotal = 0.0;       // stiffness + zRate, N/m
    Curve curve{};             // copy of the link's characteristic curve
};

// Result of LoadModel.
enum class LoadResult : int {
    kOk = 0,
    kTooManyMasses = 1, // more masses than the tables hold
    kTooManyLinks = 2,  // more links than the tables hold
    kBadMassIndex = 3,  // a link or a marker index names no mass of the model
    kBadSampleRate = 4, // fs below 1 Hz
};

// The four engine tables with fixed capacities, allocated once by their owner and
// reused by every run. Not copyable: a run refers to them.
class EngineArrays {
public:
    static constexpr int kMassCapacity = 1297;
    static constexpr int kLinkCapacity = 1025;

    // Which marker: inputLeft, inputRight, outputLeft, outputRight,
    // faderLeft, faderRight.
    enum IoIndex {
        kInputLeft = 0,
        kInputRight,
        kOutputLeft,
        kOutputRight,
        kFaderLeft,
        kFaderRight
    };

    // Allocates the tables at their full capacity; nullptr when memory is short.
    static std::unique_ptr<EngineArrays> allocate();

    EngineArrays(const EngineArrays&) = delete;
    EngineArrays& operator=(const EngineArrays&) = delete;

    // Copies model and settings into the tables for sample rate fs and prepares
    // everything the step needs. Refuses (and leaves the tables holding an empty
    // model) a model that does not fit, a link or any of the six marker indices
    // naming a mass outside the model (in an empty model they must be 0), and
    // fs < 1. An empty model loads: it has nothing to move and outputs silence.
    LoadResult loadModel(int fs, const Model& model, const SettingsBlock& settings);

    // One integration step: link forces from the displacements of the previous
    // step, then the new displacement of every mass, limited to +-1.0e7 m
    // (not-a-number becomes -1.0e7).
    void step();

    // Sets the input masses (inRight wins when both name one mass), steps, and
    // reads the output masses after the step.
    void advance(double inLeft, double inRight, double& outLeft, double& outRight);

    // Which compiled step runs (the fastest by default); every path gives the
    // same bits.
    void setSimdPath(SimdPath path) {
        kernel_.setSimdPath(path);
        findRows();
    }
    SimdPath simdPath() const { return kernel_.simdPath(); }
    // Whether a network of a few masses takes the kernel's tiny plan (see
    // EngineKernel::TinyPlan); the same bits either way.
    void setTinyPlan(EngineKernel::TinyPlan plan) {
        kernel_.setTinyPlan(plan);
        findRows();
    }
    bool tinyPlan() const { return kernel_.tiny(); }

    int sampleRate() const { return fs_; }
    int massCount() const { return massCount_; }
    int linkCount() const { return linkCount_; }

    // Mass queries by model position; a position outside the model reads 0.
    double x(int i) const { return valid(i) ? x_[index(i)] : 0.0; }
    double y(int i) const { return valid(i) ? y_[index(i)] : 0.0; }
    double z(int i) const { return valid(i) ? kernel_.z(i) : 0.0; }
    double zPrev(int i) const { return valid(i) ? kernel_.zPrev(i) : 0.0; }
    double invMassDt2(int i) const { return valid(i) ? kernel_.invMassDt2(i) : 0.0; }
    // Sum of the link forces on mass i in the last step, newton.
    double forceAccumulator(int i) const { return valid(i) ? kernel_.force(i) : 0.0; }
    // Elongation z[i] - z[j].
    double elongation(int i, int j) const { return z(i) - z(j); }
    // Relative motion during the last sample: (z[i] - zPrev[i]) - (z[j] - zPrev[j]).
    double relativeMotion(int i, int j) const { return (z(i) - zPrev(i)) - (z(j) - zPrev(j)); }
    // Sets both displacements of mass i (the 3D view's faders); ignored outside
    // the model.
    void setPosition(int i, double z, double zPrev);

    // Link j as loaded (0 <= j < linkCount()).
    const LinkCoefficients& link(int j) const { return links_[static_cast<std::size_t>(j)]; }
    // Gum curve value of link j at its current elongation z[a] - z[b].
    double gumValue(int j) const;

private:
    EngineArrays();

    bool valid(int i) const { return i >= 0 && i < massCount_; }
    static std::size_t index(int i) { return static_cast<std::size_t>(i); }
    void clear();
    // The inputs' and outputs' rows in the kernel's plan.
    void findRows();

    int fs_ = 0;
    double fsReal_ = 0.0;
    int massCount_ = 0;
    int linkCount_ = 0;
    std::array<std::int32_t, 6> ioIndices_{}; // model positions
    std::array<std::size_t, 4> ioRows_{};     // the inputs' and outputs' kernel rows

    std::vector<double> x_; // by model position, for the 3D view
    std::vector<double> y_;
    std::vector<LinkCoefficients> links_; // model positions, for the 3D view
    // The distinct curves of the Bow and Gum links, as each law scales them.
    struct CurveKey {
        bool bow;
        std::array<CurvePoint, Curve::kPoints> points;
        friend bool operator==(const CurveKey&, const CurveKey&) = default;
    };
    std::vector<CurveKey> curveKeys_;
    std::vector<CurveTable> curves_; // by curveKeys_
    EngineKernel kernel_;
};

} // namespace kymata
