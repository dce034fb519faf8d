// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The integration step over flat tables, shared by the software engine
// (EngineArrays) and the emulated DSP board (DspNetwork): each fills it with
// its own coefficients and steps it with its own curve evaluation.
//
// Layout, worked out once when the network is finished:
// - The displacements of two samples in two tables of rows (which one holds
//   the current sample alternates with every step, and the step writes the
//   new displacements over the older ones), invMassDt2 in a third.
// - Chains: consecutive Norm (or consecutive Energy) links where each link
//   shares with the one before a mass that has no other link (a string). A
//   chain's masses lie in consecutive rows, so that neighbouring masses fill
//   a register (eight with AVX-512, four with AVX2, two without): each link's
//   force comes from two overlapping loads, and each inner mass is integrated
//   as soon as the forces on both its sides are known, without a table of
//   forces in between. Its two end masses join the first and the last
//   register where their rows would be.
// - The other masses, grouped by their number of link ends in runs of eight
//   rows, and their force slots, eight masses side by side for each link end,
//   in the order the links were added: a run sums its slots with whole
//   registers, exactly the sums of a scattered accumulation over the links in
//   that order.
// - The other links, in batches of one force law (Norm and Energy together:
//   Energy writes its two forces the other way round), four at a time where
//   the law needs no curve. Each keeps the elongation it computed, which the
//   next step reads as zPrev[a] - zPrev[b].
// A tiny network (at most 16 masses and 15 links) has a plan of its own
// instead: masses in rows by model position, two registers of eight at most,
// links in lanes by link order. A step loads the displacements once, finds
// every link's two masses with one permutation each, evaluates all laws (a
// Bow's and a Gum's curve lane by lane in one scan) and sums each mass's link
// ends with one permutation per end, all in registers: the fixed cost of the
// layout's loops and look-ups is what bounds so small a network.
#include "core/engine/curve_eval.h"
#include "core/engine/line_allocator.h"
#include "core/engine/simd_path.h"

#include <cstddef>
#include <cstdint>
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
    static Law lawOfLinkType(std::uint8_t linkType);

    // Allocates the tables for the given capacities; loading never allocates.
    EngineKernel(int massCapacity, int linkCapacity);

    // Starts a network of masses masses (at most the capacity), all at rest at
    // 0 with invMassDt2 0 until SetMass.
    void begin(int masses);
    // Adds a link between masses a and b (0 <= a, b < masses; a == b allowed);
    // curve is the index the curve evaluation receives for Bow and Gum. Every
    // mass sums its forces in the order the links are added. Returns false
    // (adding nothing) beyond the link capacity.
    bool addLink(std::int32_t a, std::int32_t b, Law law, double kTotal, double zRate,
                 std::int32_t curve = 0);
    // Lays out rows, chains, batches and force slots for the links added since
    // Begin. tables: the curve tables the curve indices name, where the step's
    // curves evaluate exactly these (EvalBow and EvalGum); without them a
    // network with Bow or Gum links never takes the tiny plan.
    void finish(const CurveTable* tables = nullptr);
    // Sets mass i (a model position) after Finish.
    void setMass(int i, double z, double zPrev, double invMassDt2);

    // One step: link forces from the displacements of the previous step, then
    // zNew = 2 z - zPrev + invMassDt2 force for every mass, limited to
    // +-1.0e7 (not-a-number becomes -1.0e7). curves.bow(curve, v) and
    // curves.gum(curve, d) evaluate the curves; fs scales Bow's velocity.
    // Defined in engine_kernel_step.h, which only the two steppers include.
    // Runs the path SetSimdPath chose (the fastest the processor runs, unless
    // told otherwise); every path gives the same bits.
    template <class Curves> void step(const Curves& curves, double fs);
    template <simd::Isa I, class Curves> void stepOn(const Curves& curves, double fs);
    template <simd::Isa I> void stepTinyOn(double fs);
    template <simd::Isa I, int MassRegs, int LinkRegs> void stepTiny(double fs);
    // The fastest: AVX-512 for a network of at least kWideRows rows, else
    // AVX2 (eight masses to a register pay only where there are many to
    // step; a small network's step is as fast with four), where the processor
    // has them.
    void setSimdPath(SimdPath path);
    SimdPath simdPath() const { return path_; }
    // Whether a tiny network takes its own plan: kAuto where it is the faster
    // (on the AVX-512 path, whose permutations of two registers it needs),
    // or always or never (to compare them; every plan gives the same bits).
    // A change of plan keeps the displacements; the forces of the last step
    // read 0 until the next.
    enum class TinyPlan : std::uint8_t { kAuto, kAlways, kNever };
    void setTinyPlan(TinyPlan plan);
    bool tiny() const { return tiny_; }
    static constexpr int kWideRows = 128;

    int massCount() const { return massCount_; }
    int linkCount() const { return linkCount_; }
    // Mass queries by model position (0 <= i < massCount()).
    double z(int i) const { return zOfRow(row(i)); }
    double zPrev(int i) const { return z_[1 - now_][row(i)]; }
    double invMassDt2(int i) const { return inv_[row(i)]; }
    // The sum of the link forces on mass i in the last step (0 before the
    // first), summed as the step summed it.
    double force(int i) const;
    void setZ(int i, double z) { setZOfRow(row(i), z); }
    void setPosition(int i, double z, double zPrev);
    // The table row of model position i, for callers that keep rows of
    // their own (the inputs and outputs of a run).
    std::size_t row(int i) const {
        return static_cast<std::size_t>(row_[static_cast<std::size_t>(i)]);
    }
    void setZOfRow(std::size_t row, double z) { z_[now_][row] = z; }
    // As SetZOfRow, applied by the next Step before anything else (at most
    // two a step; the later wins where they name one row): no load of the
    // step waits for the store of a single double.
    void setInputOfRow(std::size_t row, double z) {
        if (inputCount_ < 2) inputs_[inputCount_++] = {static_cast<std::int32_t>(row), z};
    }
    double zOfRow(std::size_t row) const { return z_[now_][row]; }

    // The layout, for the step's helpers.
    // A link outside the chains: its rows and its two slots, as byte offsets
    // (a in the low 32 bits, b above; the slot of a low, of b above).
    struct LinkEnds {
        std::uint64_t rows;
        std::uint64_t slotPair;
    };
    // Its links join the rows first + k and first + k + 1 (k = 0 .. links - 1);
    // rows first and first + links stand for its end masses (start and end,
    // whose own rows lie elsewhere) and are never written. Forward when each
    // link's first mass is the one nearer start, reversed when it is the one
    // nearer end.
    struct Chain {
        std::int32_t first;              // the row that stands for start, a multiple of eight
        std::int32_t links;              // at least kMinChain
        std::int32_t position;           // of its first link's coefficients, a multiple of eight
        std::int32_t start, end;         // rows of its end masses
        std::int32_t startSlot, endSlot; // their slots of its first and last link
        bool energy;                     // Energy links, else Norm
        bool reversed;
    };
    // Rows first .. end - 1 (a multiple of eight apart) of masses with degree
    // link ends each; their slots from slot on, degree times eight per eight
    // rows.
    struct MassRun {
        std::int32_t degree, first, end, slot;
    };

private:
    struct Spec {
        std::int32_t a, b;
        Law law;
        double kTotal, zRate;
        std::int32_t curve;
    };
    // Where a link end's force of the last step lies, for force().
    struct EndForce {
        std::int32_t index; // into slots_, or into linkForce_
        std::int8_t sign;   // 0: slots_[index]; +1 or -1: that times linkForce_[index]
    };

    void refreshElongations();
    void choosePlan();
    void switchPlan(bool tiny);
    void layOutTiny(const CurveTable* tables);

public:
    // The tiny plan's tables, eight lanes to a register, by register.
    struct alignas(64) Tiny {
        static constexpr int kLanes = 16;
        // By link lane: its masses' rows, the laws' masks (all bits set where
        // the lane's link has that law), a mask that keeps real links' forces.
        alignas(64) std::int64_t a[kLanes], b[kLanes];
        alignas(64) std::int64_t hammer[kLanes], bow[kLanes], curve[kLanes], keep[kLanes];
        alignas(64) double negK[kLanes], zRate[kLanes];
        // The curve of a Bow or Gum lane: points 0 .. 8, slopes, and below
        // low (or not a number) lowValue, from high on highValue.
        alignas(64) double x[9][kLanes], y[9][kLanes], slope[9][kLanes];
        alignas(64) double low[kLanes], high[kLanes], lowValue[kLanes], highValue[kLanes];
        // By mass row and link end k: the link lane whose force it is (a lane
        // without a link where the mass has fewer ends) and its sign bit.
        static constexpr int kMaxDegree = 8;
        alignas(64) std::int64_t end[kMaxDegree][kLanes], sign[kMaxDegree][kLanes];
        // The last step's elongations by link lane, forces by mass row.
        alignas(64) double dzPrev[kLanes], force[kLanes];
        int massRegs = 1, linkRegs = 1, degree[2] = {0, 0};
        bool curves[2] = {false, false};
    };

private:
    int massCapacity_;
    int linkCapacity_;
    int massCount_ = 0;
    int linkCount_ = 0;
    SimdPath requested_ = SimdPath::kFastest;
    int rowCount_ = 0; // rows in use
    SimdPath path_ = ResolveSimdPath(SimdPath::kAvx2);

    int now_ = 0;                      // which of z_ holds the current displacements
    LineVector<double> z_[2];          // by row
    LineVector<double> inv_;           // by row
    LineVector<double> slots_;         // the forces on the link ends of the other masses
    LineVector<double> negK_;          // -kTotal, by coefficient position
    LineVector<double> zRate_;         // by coefficient position
    LineVector<double> dzPrev_;        // the last step's elongation, by position (not in chains)
    LineVector<double> linkForce_;     // the last step's force of a chain link, by position
    std::vector<LinkEnds> ends_;       // by position, outside the chains
    std::vector<std::int32_t> curves_; // by position: the curve of a Bow or Gum link
    // Positions: springs (Norm and Energy) 0 .., hammers, bows, gums, then chains.
    std::int32_t hammerStart_ = 0, bowStart_ = 0, gumStart_ = 0, chainStart_ = 0;
    std::vector<Chain> chains_;
    std::vector<MassRun> runs_;
    struct Input {
        std::int32_t row;
        double z;
    };
    Input inputs_[2] = {};
    int inputCount_ = 0;
    bool stale_ = false;    // dzPrev_ to be worked out again from zPrev
    bool tinyFits_ = false; // the network fits the tiny plan
    bool tiny_ = false;     // it takes it
    TinyPlan tinyPlan_ = TinyPlan::kAuto;
    LineVector<Tiny> tinyTables_;         // one
    std::vector<std::int32_t> layoutRow_; // model position -> row of the layout of batches
    int slotCount_ = 0, positionCount_ = 0;
    // 2 and the limit of a displacement, for the step (see Numbers there).
    double two_ = 2.0, limit_ = 1.0e7;

    std::vector<std::int32_t> row_;       // model position -> row
    std::vector<std::int32_t> endStart_;  // model position -> its first entry in endForces_
    std::vector<EndForce> endForces_;     // per mass in link order
    std::vector<Spec> specs_;             // the links since Begin
    std::vector<std::int32_t> position_;  // link -> coefficient position
    std::vector<std::int32_t> scratch_;   // per mass, for Finish
    std::vector<std::int32_t> scratch2_;  // per mass, for Finish
    std::vector<std::int32_t> linkEnds_;  // per mass in link order (2 j, 2 j + 1), for Finish
    std::vector<std::int32_t> slotOfEnd_; // per link end, for Finish
    std::vector<std::uint8_t> chainLink_; // per link, for Finish
};

} // namespace kymata
