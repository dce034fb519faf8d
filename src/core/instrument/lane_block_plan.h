// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the lane step walks one network, worked out once per model so that a
// step reads no index it can do without:
//
// - The mass rows: masses with other links than those of a chain, grouped by
//   their number of link ends, then the inner masses of every chain, each
//   chain's in its order. A row holds both displacements and invMassDt2.
// - The force slots: one per link end of a row of the first group, in row
//   order and, within a row, in link order, so that a mass sums its slots one
//   after the other in exactly the order the links were given.
// - A chain: consecutive Norm (or consecutive Energy) links where each link
//   shares a mass with the one before, which has no other link (a string):
//   each link's first mass is the one before's second, or each link's second
//   the one before's first. Its inner masses are integrated as the chain is
//   walked, from the two forces beside them, without slots; only its two end
//   masses get slots.
// - The other links, one batch a force law, each with the byte offsets of its
//   masses' rows and of its two slots.
#include <array>
#include <cstdint>
#include <vector>

namespace kymata {

class VoiceNetwork;

class LaneBlockPlan {
public:
    // A mass row: the displacements of two samples (which of them is the
    // current one alternates with every step), then invMassDt2, four lanes each.
    static constexpr std::uint32_t kLaneBytes = 32;
    static constexpr std::uint32_t kRowBytes = 3 * kLaneBytes;
    static constexpr std::uint32_t kInvOffset = 2 * kLaneBytes;
    static constexpr std::uint32_t kSlotBytes = kLaneBytes;

    // A link outside the chains: byte offsets of its rows and of its slots.
    struct LinkEnds {
        std::uint32_t a, b;
        std::uint32_t slotA, slotB;
    };
    // Its links join start, the inner rows in order, then end; forward when
    // each link's first mass is the one nearer start, reversed when it is the
    // one nearer end.
    struct Chain {
        std::int32_t first;               // position of its first link's coefficients
        std::int32_t count;               // links, at least 2
        std::uint32_t start;              // row (byte offset) of the mass before the inner ones
        std::uint32_t inner;              // row of the first inner mass; the others follow it
        std::uint32_t end;                // row of the mass after them
        std::uint32_t startSlot, endSlot; // the slots of start's and end's link ends
        bool energy;                      // Energy links, else Norm
        bool reversed;
    };
    // Rows first .. end - 1 of masses with degree link ends each.
    struct MassRun {
        std::int32_t degree, first, end;
    };

    // Lays out the network's masses and links. Not real-time safe (allocates).
    void build(const VoiceNetwork& network);

    // The row of mass i (0 for every i when the network has no masses).
    std::uint32_t rowOffset(int i) const {
        return rows_.empty() ? 0 : rows_[static_cast<std::size_t>(i)] * kRowBytes;
    }
    // Where the coefficients of link j (a table position) lie.
    int coefficientPosition(int j) const { return positions_[static_cast<std::size_t>(j)]; }

    // The links outside the chains in coefficient positions 0 .. of one batch
    // a force law: those of law L (VoiceNetwork::Law) are lawStart()[L] ..
    // lawStart()[L + 1] - 1.
    const std::vector<LinkEnds>& links() const { return links_; }
    const std::array<std::int32_t, 6>& lawStart() const { return lawStart_; }
    // The curve (into the network's curves()) of a Bow or Gum link, by position.
    std::int32_t curve(int position) const { return curves_[static_cast<std::size_t>(position)]; }
    const std::vector<Chain>& chains() const { return chains_; }
    // The rows with slots, from row 0 on.
    const std::vector<MassRun>& massRuns() const { return massRuns_; }

private:
    std::vector<std::uint32_t> rows_;     // by mass
    std::vector<std::int32_t> positions_; // by link
    std::vector<LinkEnds> links_;
    std::array<std::int32_t, 6> lawStart_{};
    std::vector<std::int32_t> curves_;
    std::vector<Chain> chains_;
    std::vector<MassRun> massRuns_;
};

} // namespace kymata
