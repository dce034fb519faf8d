// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/lane_block_plan.h"

#include "core/instrument/voice_network.h"

#include <algorithm>

namespace kymata {

namespace {

std::size_t Index(int i) {
    return static_cast<std::size_t>(i);
}

} // namespace

void LaneBlockPlan::build(const VoiceNetwork& network) {
    using Law = VoiceNetwork::Law;
    *this = LaneBlockPlan();
    const int masses = network.massCount();
    const std::vector<VoiceNetwork::LinkRow>& links = network.links();
    const int count = static_cast<int>(links.size());

    // The link ends of every mass in link order (end 2 j is link j's first
    // mass, 2 j + 1 its second), by a counting sort.
    std::vector<std::int32_t> endBegin(Index(masses) + 1, 0), ends(2 * Index(count));
    for (const VoiceNetwork::LinkRow& l : links) {
        ++endBegin[Index(l.a) + 1];
        ++endBegin[Index(l.b) + 1];
    }
    for (int i = 0; i < masses; ++i)
        endBegin[Index(i) + 1] += endBegin[Index(i)];
    {
        std::vector<std::int32_t> fill(endBegin.begin(), endBegin.end() - 1);
        for (int j = 0; j < count; ++j) {
            ends[Index(fill[Index(links[Index(j)].a)]++)] = 2 * j;
            ends[Index(fill[Index(links[Index(j)].b)]++)] = 2 * j + 1;
        }
    }
    auto degree = [&](int i) { return endBegin[Index(i) + 1] - endBegin[Index(i)]; };
    // The mass links j and j + 1 share when it has no other link and the two
    // are of one spring law, with the first mass of the later link the second
    // of the earlier (forward) or the other way round (reversed); -1 if none.
    auto inner = [&](int j, bool reversed) {
        if (j + 1 >= count) return -1;
        const VoiceNetwork::LinkRow& l = links[Index(j)];
        if (l.law != links[Index(j) + 1].law) return -1;
        if (l.law != Law::kSpring && l.law != Law::kEnergy) return -1;
        const int m = reversed ? l.a : l.b;
        const std::int32_t* e = ends.data() + endBegin[Index(m)];
        const bool joins = degree(m) == 2 && (reversed ? e[0] == 2 * j && e[1] == 2 * j + 3
                                                       : e[0] == 2 * j + 1 && e[1] == 2 * j + 2);
        return joins ? m : -1;
    };

    // Chains, longest first from each start; their end masses are never inner
    // masses (a chain would have gone on through them).
    struct Span {
        int first, last;
        bool reversed;
    };
    std::vector<Span> spans;
    std::vector<bool> isInner(Index(masses), false), chained(Index(count), false);
    for (int j = 0; j < count; ++j) {
        for (bool reversed : {false, true}) {
            if (inner(j, reversed) < 0) continue;
            const int first = j;
            for (int m; (m = inner(j, reversed)) >= 0; ++j) {
                isInner[Index(m)] = true;
                chained[Index(j)] = true;
            }
            chained[Index(j)] = true;
            spans.push_back({first, j, reversed});
            break;
        }
    }

    // Rows: the other masses by degree (stable in model order), then the
    // inner masses chain by chain.
    rows_.assign(Index(std::max(masses, 1)), 0);
    std::int32_t maxDegree = 0;
    for (int i = 0; i < masses; ++i)
        maxDegree = std::max(maxDegree, degree(i));
    std::uint32_t row = 0;
    std::vector<std::int32_t> slotOf(2 * Index(count), 0);
    std::int32_t slot = 0;
    for (std::int32_t d = 0; d <= maxDegree; ++d) {
        const auto first = static_cast<std::int32_t>(row);
        for (int i = 0; i < masses; ++i) {
            if (isInner[Index(i)] || degree(i) != d) continue;
            rows_[Index(i)] = row++;
            for (std::int32_t k = endBegin[Index(i)]; k < endBegin[Index(i) + 1]; ++k)
                slotOf[Index(ends[Index(k)])] = slot++;
        }
        const auto end = static_cast<std::int32_t>(row);
        if (end > first) massRuns_.push_back({d, first, end});
    }
    for (const Span& s : spans)
        for (int j = s.first; j < s.last; ++j)
            rows_[Index(inner(j, s.reversed))] = row++;

    // Coefficient positions: the other links one batch a law, in link order
    // within a batch, then the chains' links in order.
    positions_.assign(Index(count), 0);
    for (int j = 0; j < count; ++j)
        if (!chained[Index(j)]) ++lawStart_[static_cast<std::size_t>(links[Index(j)].law) + 1];
    for (std::size_t k = 1; k < lawStart_.size(); ++k)
        lawStart_[k] += lawStart_[k - 1];
    std::array<std::int32_t, 6> next = lawStart_;
    links_.resize(Index(lawStart_.back()));
    curves_.resize(links_.size());
    auto bytes = [](std::int32_t slotIndex) {
        return static_cast<std::uint32_t>(slotIndex) * kSlotBytes;
    };
    for (int j = 0; j < count; ++j) {
        if (chained[Index(j)]) continue;
        const VoiceNetwork::LinkRow& l = links[Index(j)];
        const std::int32_t p = next[static_cast<std::size_t>(l.law)]++;
        positions_[Index(j)] = p;
        links_[Index(p)] = {rowOffset(l.a), rowOffset(l.b), bytes(slotOf[2 * Index(j)]),
                            bytes(slotOf[2 * Index(j) + 1])};
        curves_[Index(p)] = l.curve;
    }
    std::int32_t p = lawStart_.back();
    for (const Span& s : spans) {
        const VoiceNetwork::LinkRow& first = links[Index(s.first)];
        const VoiceNetwork::LinkRow& last = links[Index(s.last)];
        // The ends of start and end: forward the first mass of the first link
        // and the second of the last, reversed the other way round.
        const int startEnd = 2 * s.first + (s.reversed ? 1 : 0);
        const int endEnd = 2 * s.last + (s.reversed ? 0 : 1);
        chains_.push_back({p, s.last - s.first + 1, rowOffset(s.reversed ? first.b : first.a),
                           rowOffset(inner(s.first, s.reversed)),
                           rowOffset(s.reversed ? last.a : last.b), bytes(slotOf[Index(startEnd)]),
                           bytes(slotOf[Index(endEnd)]), first.law == Law::kEnergy, s.reversed});
        for (int j = s.first; j <= s.last; ++j)
            positions_[Index(j)] = p++;
    }
}

} // namespace kymata
