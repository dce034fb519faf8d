// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/engine_kernel.h"

#include "core/model/link.h"

#include <algorithm>

namespace kymata {

namespace {

std::size_t Index(int i) {
    return static_cast<std::size_t>(i);
}

// Two 32-bit byte offsets in one word, a low.
std::uint64_t PackMasses(std::size_t rowA, std::size_t rowB, std::size_t pairBytes) {
    return static_cast<std::uint64_t>(rowA * pairBytes) |
           static_cast<std::uint64_t>(rowB * pairBytes) << 32;
}

} // namespace

EngineKernel::Law EngineKernel::LawOfLinkType(std::uint8_t linkType) {
    switch (linkType) {
    case kLinkNorm:
        return Law::kSpring;
    case kLinkBow:
        return Law::kBow;
    case kLinkEnergy:
        return Law::kEnergy;
    case kLinkGum:
        return Law::kGum;
    default: // Hammer, and any value the program does not know
        return Law::kHammer;
    }
}

EngineKernel::EngineKernel(int massCapacity, int linkCapacity)
    : massCapacity_(massCapacity), linkCapacity_(linkCapacity),
      state_(Index(massCapacity), MassPair{0.0, 0.0}), invMassDt2_(Index(massCapacity)),
      row_(Index(massCapacity)), endStart_(Index(massCapacity) + 1), ends_(2 * Index(linkCapacity)),
      forces_(2 * Index(linkCapacity)), scratch_(Index(massCapacity)),
      degreeStart_(2 * Index(linkCapacity) + 2), endOf_(2 * Index(linkCapacity)) {
    // The batches grow only within these capacities, so loading never allocates.
    springCoefficients_.reserve(2 * Index(linkCapacity));
    springMasses_.reserve(Index(linkCapacity));
    springSegments_.reserve(Index(linkCapacity));
    hammers_.reserve(Index(linkCapacity));
    bows_.reserve(Index(linkCapacity));
    gums_.reserve(Index(linkCapacity));
    specs_.reserve(Index(linkCapacity));
    runs_.reserve(Index(massCapacity) + 1);
}

void EngineKernel::Begin(int masses) {
    massCount_ = std::clamp(masses, 0, massCapacity_);
    linkCount_ = 0;
    specs_.clear();
    springCoefficients_.clear();
    springMasses_.clear();
    springSegments_.clear();
    hammers_.clear();
    bows_.clear();
    gums_.clear();
    runs_.clear();
}

bool EngineKernel::AddLink(std::int32_t a, std::int32_t b, Law law, double kTotal, double zRate,
                           std::int32_t curve) {
    if (linkCount_ >= linkCapacity_) return false;
    specs_.push_back({a, b, law, kTotal, zRate, curve});
    ++linkCount_;
    return true;
}

// Orders the rows by number of link ends (a counting sort, stable in model
// order), sorts the links into batches of one force law and lays out, per
// row, the force entries it sums.
void EngineKernel::Finish() {
    std::vector<std::int32_t>& degree = scratch_;
    for (int i = 0; i < massCount_; ++i)
        degree[Index(i)] = 0;
    int maxDegree = 0;
    for (const Spec& s : specs_)
        maxDegree = std::max({maxDegree, ++degree[Index(s.a)], ++degree[Index(s.b)]});
    std::vector<std::int32_t>& start = degreeStart_;
    std::fill(start.begin(), start.begin() + maxDegree + 2, 0);
    for (int i = 0; i < massCount_; ++i)
        ++start[Index(degree[Index(i)]) + 1];
    for (int d = 0; d <= maxDegree; ++d)
        start[Index(d) + 1] += start[Index(d)];
    int endBase = 0;
    for (int d = 0; d <= maxDegree; ++d) {
        const int first = start[Index(d)], end = start[Index(d) + 1];
        if (first == end) continue;
        runs_.push_back({d, first, end, endBase, false});
        for (int p = first; p < end; ++p)
            endStart_[Index(p)] = endBase + (p - first) * d;
        endBase += d * (end - first);
    }
    endStart_[Index(massCount_)] = endBase;
    for (int i = 0; i < massCount_; ++i)
        row_[Index(i)] = start[Index(degree[Index(i)])]++;
    for (int p = 0; p < massCount_; ++p) {
        state_[Index(p)] = {0.0, 0.0};
        invMassDt2_[Index(p)] = 0.0;
    }
    std::fill(forces_.begin(), forces_.begin() + 2 * linkCount_, 0.0);

    // Batch sizes give each batch its first force entry.
    int springs = 0, hammers = 0, bows = 0;
    for (const Spec& s : specs_) {
        if (s.law == Law::kSpring || s.law == Law::kEnergy) ++springs;
        if (s.law == Law::kHammer) ++hammers;
        if (s.law == Law::kBow) ++bows;
    }
    const int hammerBase = 2 * springs;
    const int bowBase = hammerBase + 2 * hammers;
    const int gumBase = bowBase + 2 * bows;
    constexpr std::size_t kPairBytes = sizeof(MassPair);
    int spring = 0;
    for (std::size_t j = 0; j < specs_.size(); ++j) {
        const Spec& s = specs_[j];
        const std::uint64_t masses = PackMasses(Row(s.a), Row(s.b), kPairBytes);
        int entry = 0;
        switch (s.law) {
        case Law::kSpring:
        case Law::kEnergy:
            entry = 2 * spring++;
            springCoefficients_.push_back(-s.kTotal);
            springCoefficients_.push_back(s.zRate);
            springMasses_.push_back(masses);
            break;
        case Law::kHammer:
            entry = hammerBase + 2 * static_cast<int>(hammers_.size());
            hammers_.push_back({-s.kTotal, s.zRate, masses});
            break;
        case Law::kBow:
            entry = bowBase + 2 * static_cast<int>(bows_.size());
            bows_.push_back({s.zRate, masses, s.curve});
            break;
        case Law::kGum:
            entry = gumBase + 2 * static_cast<int>(gums_.size());
            gums_.push_back({s.zRate, masses, s.curve});
            break;
        }
        // The batch writes the force on a first and its negation second;
        // Energy applies them the other way round.
        const bool energy = s.law == Law::kEnergy;
        endOf_[2 * j] = entry + (energy ? 1 : 0);
        endOf_[2 * j + 1] = entry + (energy ? 0 : 1);
    }
    // Chains of at least kChain links get loops of their own; the links
    // between them are loose.
    constexpr int kChain = 8;
    constexpr std::uint64_t kNextRows = kPairBytes | kPairBytes << 32;
    for (int first = 0; first < spring;) {
        int end = first + 1;
        while (end < spring &&
               springMasses_[Index(end)] == springMasses_[Index(end - 1)] + kNextRows)
            ++end;
        const bool chain = end - first >= kChain;
        if (!chain && !springSegments_.empty() && !springSegments_.back().chain)
            springSegments_.back().count += end - first;
        else
            springSegments_.push_back({first, end - first, chain});
        first = end;
    }

    // scratch_ becomes each row's next entry in ends_.
    std::vector<std::int32_t>& fill = scratch_;
    for (int p = 0; p < massCount_; ++p)
        fill[Index(p)] = endStart_[Index(p)];
    for (std::size_t j = 0; j < specs_.size(); ++j) {
        const Spec& s = specs_[j];
        ends_[Index(fill[Row(s.a)]++)] = endOf_[2 * j];
        ends_[Index(fill[Row(s.b)]++)] = endOf_[2 * j + 1];
    }
    // A chain of masses in link order (a string) sums consecutive entries.
    for (DegreeRun& r : runs_) {
        r.consecutive = r.degree > 0;
        const int entries = r.degree * (r.end - r.first);
        for (int k = 1; k < entries && r.consecutive; ++k)
            r.consecutive = ends_[Index(r.endBase + k)] == ends_[Index(r.endBase)] + k;
    }
}

void EngineKernel::SetMass(int i, double z, double zPrev, double invMassDt2) {
    const std::size_t r = Row(i);
    state_[r] = {z, zPrev};
    invMassDt2_[r] = invMassDt2;
}

double EngineKernel::force(int i) const {
    const std::size_t r = Row(i);
    double acc = 0.0;
    for (std::int32_t k = endStart_[r]; k < endStart_[r + 1]; ++k)
        acc += forces_[Index(ends_[Index(k)])];
    return acc;
}

} // namespace kymata
