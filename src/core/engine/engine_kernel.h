// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The integration step over flat tables, shared by the software engine
// (EngineArrays) and the emulated DSP board (DspNetwork): each fills it with
// its own coefficients and steps it with its own curve evaluation.
//
// Layout: the mass rows are ordered by their number of link ends, so that
// masses of one degree are integrated as one run. The links are sorted into
// batches of one force law (springs two to a register, a chain of links
// between neighbouring rows without looking its masses up); each writes the
// force on its first mass and its negation side by side into the force table,
// in batch order, and every mass sums the entries of its link ends in the
// order the links were added: exactly the sums of a scattered accumulation
// over the links in that order, without its scattered stores.
#include "core/engine/line_allocator.h"
#include "core/engine/simd_path.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kymata {

class EngineKernel {
public:
    // The force law of a link.
    enum class Law : std::uint8_t {
        kSpring, // Norm: F = -kTotal dz + zRate dzp on a, -F on b
        kEnergy, // the spring's force with the opposite signs
        kHammer, // the spring's law while z[a] <= z[b], else nothing
        kBow,    // F = -d Bow(fs d), d = dz - dzp
        kGum,    // F = -(Gum(dz) + zRate) dz + zRate dzp
    };

    // The law of a link type of the model: Hammer for any value the program
    // does not know.
    static Law LawOfLinkType(std::uint8_t linkType);

    // Allocates the tables for the given capacities; loading never allocates.
    EngineKernel(int massCapacity, int linkCapacity);

    // Starts a network of masses masses (at most the capacity), all at rest at
    // 0 with invMassDt2 0 until SetMass.
    void Begin(int masses);
    // Adds a link between masses a and b (0 <= a, b < masses; a == b allowed);
    // curve is the index the curve evaluation receives for Bow and Gum. Every
    // mass sums its forces in the order the links are added. Returns false
    // (adding nothing) beyond the link capacity.
    bool AddLink(std::int32_t a, std::int32_t b, Law law, double kTotal, double zRate,
                 std::int32_t curve = 0);
    // Lays out rows, batches and force entries for the links added since Begin.
    void Finish();
    // Sets mass i (a model position) after Finish.
    void SetMass(int i, double z, double zPrev, double invMassDt2);

    // One step: link forces from the displacements of the previous step, then
    // zNew = 2 z - zPrev + invMassDt2 force for every mass, limited to
    // +-1.0e7 (not-a-number becomes -1.0e7). curves.Bow(curve, v) and
    // curves.Gum(curve, d) evaluate the curves; fs scales Bow's velocity.
    // Defined in engine_kernel_step.h, which only the two steppers include.
    // Runs the path SetSimdPath chose (the fastest the processor runs, unless
    // told otherwise); every path gives the same bits.
    template <class Curves> void Step(const Curves& curves, double fs);
    template <simd::Isa I, class Curves> void StepOn(const Curves& curves, double fs);
    void SetSimdPath(SimdPath path) { path_ = ResolveSimdPath(path); }
    SimdPath simdPath() const { return path_; }

    int massCount() const { return massCount_; }
    int linkCount() const { return linkCount_; }
    // Mass queries by model position (0 <= i < massCount()).
    double z(int i) const { return state_[Row(i)].z; }
    double zPrev(int i) const { return state_[Row(i)].zPrev; }
    double invMassDt2(int i) const { return invMassDt2_[Row(i)]; }
    // The sum of the link forces on mass i in the last step (0 before the
    // first), summed as the step summed it.
    double force(int i) const;
    void SetZ(int i, double z) { state_[Row(i)].z = z; }
    void SetPosition(int i, double z, double zPrev) {
        state_[Row(i)].z = z;
        state_[Row(i)].zPrev = zPrev;
    }
    // The table row of model position i, for callers that keep rows of
    // their own (the inputs and outputs of a run).
    std::size_t Row(int i) const {
        return static_cast<std::size_t>(row_[static_cast<std::size_t>(i)]);
    }
    void SetZOfRow(std::size_t row, double z) { state_[row].z = z; }
    double ZOfRow(std::size_t row) const { return state_[row].z; }

private:
    struct alignas(16) MassPair {
        double z;     // displacement now, metres
        double zPrev; // displacement one sample earlier
    };
    // Consecutive Norm and Energy links (in link order) stepped by one loop.
    // In a chain each link joins the rows one after those of the link before
    // it (a string), so its masses need no look-up.
    struct SpringSegment {
        std::int32_t first; // into springCoefficients_ and springMasses_
        std::int32_t count;
        bool chain;
    };
    // One Hammer link.
    struct LinearLink {
        double negK;  // -kTotal
        double zRate; // damping term
        std::uint64_t masses;
    };
    struct CurveLink {
        double zRate; // Gum's damping term
        std::uint64_t masses;
        std::int32_t curve;
    };
    struct Spec {
        std::int32_t a, b;
        Law law;
        double kTotal, zRate;
        std::int32_t curve;
    };
    // Masses with the same number of link ends lie side by side in the rows
    // and their ends side by side in ends_.
    struct DegreeRun {
        std::int32_t degree;
        std::int32_t first; // table rows first .. end - 1
        std::int32_t end;
        std::int32_t endBase; // the run's first entry in ends_, degree per mass
        bool consecutive;     // its entries in ends_ name consecutive force entries
    };

    int massCapacity_;
    int linkCapacity_;
    int massCount_ = 0;
    int linkCount_ = 0;
    SimdPath path_ = ResolveSimdPath(SimdPath::kFastest);

    LineVector<MassPair> state_; // by row
    LineVector<double> invMassDt2_;
    std::vector<std::int32_t> row_;      // model position -> row
    std::vector<std::int32_t> endStart_; // row -> its first entry in ends_; one more at the end
    std::vector<std::int32_t> ends_;     // forces_ positions, per row in link order
    LineVector<double> forces_;          // two per link in batch order: on a, on b
    // The Norm and Energy links in link order: -kTotal and zRate of each, the
    // byte offsets of its masses' pairs (a in the low 32 bits, b above).
    LineVector<double> springCoefficients_;
    std::vector<std::uint64_t> springMasses_;
    std::vector<SpringSegment> springSegments_;
    std::vector<LinearLink> hammers_;
    std::vector<CurveLink> bows_;
    std::vector<CurveLink> gums_;
    std::vector<DegreeRun> runs_;
    std::vector<Spec> specs_;               // the links since Begin
    std::vector<std::int32_t> scratch_;     // per mass, for Finish
    std::vector<std::int32_t> degreeStart_; // per degree, for Finish
    std::vector<std::int32_t> endOf_;       // per link end, for Finish
};

} // namespace kymata
