// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/engine_kernel.h"

#include "core/model/link.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kymata {

namespace {

std::size_t Index(int i) {
    return static_cast<std::size_t>(i);
}

int RoundUp4(int n) {
    return (n + 3) & ~3;
}

// The widest register of a step (AVX-512's) holds eight rows: chains and runs
// start at multiples of eight, and the runs' slots lie eight rows side by side
// (the narrower paths read each eight as two fours).
constexpr int kRows = 8;

int RoundUpRows(int n) {
    return (n + kRows - 1) & ~(kRows - 1);
}

// Two 32-bit byte offsets of doubles in one word, a low.
std::uint64_t Pack(std::int32_t a, std::int32_t b) {
    constexpr std::uint64_t kBytes = sizeof(double);
    return static_cast<std::uint64_t>(a) * kBytes | static_cast<std::uint64_t>(b) * kBytes << 32;
}

// Shorter strings are stepped as loose links.
constexpr int kMinChain = 4;

// Rows beyond the masses: each run of one degree rounded up to eight rows
// (there are fewer distinct degrees than 2 sqrt(links) + 2), each chain its
// two end copies, seven rows its last register reaches past them and the
// rounding of its start (fewer than one chain per kMinChain links).
int RowCapacity(int masses, int links) {
    const int degrees = 2 * static_cast<int>(std::sqrt(static_cast<double>(links))) + 3;
    return masses + (kRows - 1) * degrees + (2 * kRows + 2) * (links / kMinChain + 1) + kRows;
}

// Slots: one per link end, each run's rounded up to eight rows (at most seven
// rows of every degree, whose sum is at most that of all degrees), and one
// that the padding links of a batch write.
int SlotCapacity(int links) {
    return 2 * kRows * links + kRows;
}

// Coefficient positions: the links, the padding of the two batches of four
// and of the chains' start, and seven a chain its last register reaches past.
int PositionCapacity(int links) {
    return links + 8 + 2 * kRows * (links / kMinChain + 1);
}

} // namespace

EngineKernel::Law EngineKernel::lawOfLinkType(std::uint8_t linkType) {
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
    : massCapacity_(massCapacity), linkCapacity_(linkCapacity) {
    const std::size_t rows = Index(RowCapacity(massCapacity, linkCapacity));
    const std::size_t positions = Index(PositionCapacity(linkCapacity));
    const std::size_t links = Index(linkCapacity);
    z_[0].assign(rows, 0.0);
    z_[1].assign(rows, 0.0);
    inv_.assign(rows, 0.0);
    slots_.assign(Index(SlotCapacity(linkCapacity)), 0.0);
    negK_.assign(positions, 0.0);
    zRate_.assign(positions, 0.0);
    dzPrev_.assign(positions, 0.0);
    linkForce_.assign(positions, 0.0);
    ends_.assign(positions, LinkEnds{});
    curves_.assign(positions, 0);
    row_.assign(Index(massCapacity), 0);
    endStart_.assign(Index(massCapacity) + 1, 0);
    endForces_.assign(2 * links, EndForce{});
    position_.assign(links, 0);
    scratch_.assign(Index(massCapacity) + 1, 0);
    scratch2_.assign(Index(massCapacity), 0);
    linkEnds_.assign(2 * links, 0);
    slotOfEnd_.assign(2 * links, 0);
    chainLink_.assign(links, 0);
    layoutRow_.assign(Index(massCapacity), 0);
    tinyTables_.resize(1);
    // The batches grow only within these capacities, so loading never allocates.
    specs_.reserve(links);
    chains_.reserve(links / kMinChain + 1);
    runs_.reserve(Index(RowCapacity(massCapacity, linkCapacity)));
}

void EngineKernel::begin(int masses) {
    massCount_ = std::clamp(masses, 0, massCapacity_);
    linkCount_ = 0;
    specs_.clear();
    chains_.clear();
    runs_.clear();
    hammerStart_ = bowStart_ = gumStart_ = chainStart_ = 0;
}

bool EngineKernel::addLink(std::int32_t a, std::int32_t b, Law law, double kTotal, double zRate,
                           std::int32_t curve) {
    if (linkCount_ >= linkCapacity_) return false;
    specs_.push_back({a, b, law, kTotal, zRate, curve});
    ++linkCount_;
    return true;
}

void EngineKernel::finish(const CurveTable* tables) {
    const int masses = massCount_;
    const int links = linkCount_;
    now_ = 0;
    inputCount_ = 0;
    stale_ = false;
    tinyFits_ = tiny_ = false;

    // The link ends of every mass in link order (end 2 j is link j's first
    // mass, 2 j + 1 its second), by a counting sort.
    std::vector<std::int32_t>& endBegin = endStart_;
    std::fill(endBegin.begin(), endBegin.begin() + masses + 1, 0);
    for (const Spec& s : specs_) {
        ++endBegin[Index(s.a) + 1];
        ++endBegin[Index(s.b) + 1];
    }
    for (int i = 0; i < masses; ++i)
        endBegin[Index(i) + 1] += endBegin[Index(i)];
    {
        std::vector<std::int32_t>& fill = scratch_;
        std::copy(endBegin.begin(), endBegin.begin() + masses, fill.begin());
        for (int j = 0; j < links; ++j) {
            linkEnds_[Index(fill[Index(specs_[Index(j)].a)]++)] = 2 * j;
            linkEnds_[Index(fill[Index(specs_[Index(j)].b)]++)] = 2 * j + 1;
        }
    }
    auto degree = [&](int i) { return endBegin[Index(i) + 1] - endBegin[Index(i)]; };
    auto spring = [](Law l) { return l == Law::kSpring || l == Law::kEnergy; };
    // The mass links j and j + 1 share when it has no other link and the two
    // are of one spring law, with the first mass of the later link the second
    // of the earlier (forward) or the other way round (reversed); -1 if none.
    auto inner = [&](int j, bool reversed) {
        if (j + 1 >= links) return -1;
        const Spec& l = specs_[Index(j)];
        if (l.law != specs_[Index(j) + 1].law || !spring(l.law)) return -1;
        const int m = reversed ? l.a : l.b;
        const std::int32_t* e = linkEnds_.data() + endBegin[Index(m)];
        const bool joins = degree(m) == 2 && (reversed ? e[0] == 2 * j && e[1] == 2 * j + 3
                                                       : e[0] == 2 * j + 1 && e[1] == 2 * j + 2);
        return joins ? m : -1;
    };

    // Chains, longest first from each start. scratch2_ marks inner masses
    // (1), chainLink_ the links of chains.
    std::vector<std::int32_t>& isInner = scratch2_;
    std::fill(isInner.begin(), isInner.begin() + masses, 0);
    std::fill(chainLink_.begin(), chainLink_.begin() + links, 0);
    for (int j = 0; j < links; ++j) {
        for (bool reversed : {false, true}) {
            int last = j;
            while (inner(last, reversed) >= 0)
                ++last;
            if (last - j + 1 < kMinChain) continue;
            const Spec& first = specs_[Index(j)];
            const Spec& final = specs_[Index(last)];
            // Its rows are laid out below; start and end by mass for now.
            chains_.push_back({0, last - j + 1, j, reversed ? first.b : first.a,
                               reversed ? final.a : final.b, 0, 0, first.law == Law::kEnergy,
                               reversed});
            for (int k = j; k <= last; ++k) {
                chainLink_[Index(k)] = 1;
                if (k < last) isInner[Index(inner(k, reversed))] = 1;
            }
            j = last;
            break;
        }
    }

    // Rows: the other masses by degree (stable in model order), each run
    // rounded up to eight rows, with their slots; then the chains.
    int maxDegree = 0;
    for (int i = 0; i < masses; ++i)
        maxDegree = std::max(maxDegree, degree(i));
    int row = 0, slot = 0;
    for (int d = 0; d <= maxDegree; ++d) {
        MassRun run = {d, row, row, slot};
        int q = 0;
        for (int i = 0; i < masses; ++i) {
            if (isInner[Index(i)] != 0 || degree(i) != d) continue;
            row_[Index(i)] = row + q;
            for (int k = 0; k < d; ++k)
                slotOfEnd_[Index(linkEnds_[Index(endBegin[Index(i)] + k)])] =
                    slot + (q / kRows) * kRows * d + kRows * k + q % kRows;
            ++q;
        }
        if (q == 0) continue;
        run.end = row + RoundUpRows(q);
        row = run.end;
        slot += RoundUpRows(q) * d;
        runs_.push_back(run);
    }
    const int trashSlot = slot;
    for (Chain& c : chains_) {
        c.first = RoundUpRows(row);
        row = c.first + c.links + kRows;
        // Its masses in the order they lie along it.
        for (int k = 0; k < c.links - 1; ++k)
            row_[Index(inner(c.position + k, c.reversed))] = c.first + 1 + k;
    }
    const int rows = RoundUpRows(row);
    rowCount_ = rows;
    for (Chain& c : chains_) {
        const int firstLink = c.position, lastLink = c.position + c.links - 1;
        c.startSlot = slotOfEnd_[Index(2 * firstLink + (c.reversed ? 1 : 0))];
        c.endSlot = slotOfEnd_[Index(2 * lastLink + (c.reversed ? 0 : 1))];
        c.start = row_[Index(c.start)];
        c.end = row_[Index(c.end)];
    }

    // Coefficient positions: the other links one batch a law (Energy with
    // Norm), in link order within a batch, the batches of four rounded up
    // with links that join row 0 to itself and write the trash slot; then the
    // chains, each from a multiple of eight.
    int position = 0;
    auto place = [&](int j) {
        const Spec& s = specs_[Index(j)];
        const std::int32_t slotA = slotOfEnd_[2 * Index(j)], slotB = slotOfEnd_[2 * Index(j) + 1];
        position_[Index(j)] = position;
        negK_[Index(position)] = -s.kTotal;
        zRate_[Index(position)] = s.zRate;
        curves_[Index(position)] = s.curve;
        // The batch writes the force on a into the low slot and its negation
        // into the high one; Energy applies them the other way round.
        ends_[Index(position)] = {Pack(row_[Index(s.a)], row_[Index(s.b)]),
                                  s.law == Law::kEnergy ? Pack(slotB, slotA) : Pack(slotA, slotB)};
        ++position;
    };
    auto pad = [&](int to) {
        for (; position < to; ++position) {
            negK_[Index(position)] = zRate_[Index(position)] = 0.0;
            curves_[Index(position)] = 0;
            ends_[Index(position)] = {Pack(0, 0), Pack(trashSlot, trashSlot)};
        }
    };
    auto batch = [&](auto inBatch) {
        for (int j = 0; j < links; ++j)
            if (chainLink_[Index(j)] == 0 && inBatch(specs_[Index(j)].law)) place(j);
    };
    batch([&](Law l) { return spring(l); });
    pad(RoundUp4(position));
    hammerStart_ = position;
    batch([](Law l) { return l == Law::kHammer; });
    pad(RoundUp4(position));
    bowStart_ = position;
    batch([](Law l) { return l == Law::kBow; });
    gumStart_ = position;
    batch([](Law l) { return l == Law::kGum; });
    chainStart_ = position;
    for (Chain& c : chains_) {
        pad(RoundUpRows(position));
        const int firstLink = c.position;
        c.position = position;
        for (int k = 0; k < c.links; ++k)
            place(firstLink + k);
        pad(position + kRows - 1);
    }

    // Where force() finds the force on each link end of a mass.
    for (int i = 0; i < masses; ++i)
        for (int k = endBegin[Index(i)]; k < endBegin[Index(i) + 1]; ++k) {
            const int end = linkEnds_[Index(k)];
            const int j = end / 2;
            if (isInner[Index(i)] == 0) {
                endForces_[Index(k)] = {slotOfEnd_[Index(end)], 0};
            } else {
                // Norm pushes its first mass by +F, Energy by -F; the second
                // the other way.
                const bool plus = (end % 2 == 0) != (specs_[Index(j)].law == Law::kEnergy);
                endForces_[Index(k)] = {position_[Index(j)],
                                        static_cast<std::int8_t>(plus ? 1 : -1)};
            }
        }

    std::fill(z_[0].begin(), z_[0].begin() + rows, 0.0);
    std::fill(z_[1].begin(), z_[1].begin() + rows, 0.0);
    std::fill(inv_.begin(), inv_.begin() + rows, 0.0);
    std::fill(slots_.begin(), slots_.begin() + trashSlot + 1, 0.0);
    std::fill(dzPrev_.begin(), dzPrev_.begin() + position, 0.0);
    std::fill(linkForce_.begin(), linkForce_.begin() + position, 0.0);
    std::copy(row_.begin(), row_.begin() + masses, layoutRow_.begin());
    slotCount_ = trashSlot + 1;
    positionCount_ = position;

    bool curves = false;
    for (const Spec& s : specs_)
        curves = curves || s.law == Law::kBow || s.law == Law::kGum;
    tinyFits_ = masses >= 1 && masses <= Tiny::kLanes && links < Tiny::kLanes &&
                maxDegree <= Tiny::kMaxDegree && (!curves || tables != nullptr);
    if (tinyFits_) layOutTiny(tables);
    setSimdPath(requested_);
}

void EngineKernel::layOutTiny(const CurveTable* tables) {
    const int masses = massCount_;
    const int links = linkCount_;
    Tiny& t = tinyTables_[0];
    t = Tiny{};
    t.massRegs = masses > 8 ? 2 : 1;
    // A lane without a link, whose force is 0, for the ends a mass lacks.
    t.linkRegs = links + 1 > 8 ? 2 : 1;
    const std::int64_t none = 8 * t.linkRegs - 1;
    for (int j = 0; j < links; ++j) {
        const Spec& s = specs_[Index(j)];
        t.a[j] = s.a;
        t.b[j] = s.b;
        t.negK[j] = -s.kTotal;
        t.zRate[j] = s.zRate;
        t.keep[j] = -1;
        t.hammer[j] = s.law == Law::kHammer ? -1 : 0;
        t.bow[j] = s.law == Law::kBow ? -1 : 0;
        if (s.law != Law::kBow && s.law != Law::kGum) continue;
        t.curve[j] = -1;
        t.curves[j / 8] = true;
        const CurveTable& c = tables[s.curve];
        for (int p = 0; p < 9; ++p) {
            t.x[p][j] = c.x[Index(p)];
            t.y[p][j] = c.y[Index(p)];
            t.slope[p][j] = c.slope[Index(p)];
        }
        // EvalBow's and EvalGum's ranges.
        const bool bow = s.law == Law::kBow;
        t.low[j] = bow ? -1000.0 : -1.0;
        t.high[j] = bow ? 1000.0 : 1.0;
        t.lowValue[j] = bow ? 0.0 : c.y[1];
        t.highValue[j] = bow ? 0.0 : c.y[7];
    }
    for (int k = 0; k < Tiny::kMaxDegree; ++k)
        for (int i = 0; i < Tiny::kLanes; ++i)
            t.end[k][i] = none;
    constexpr std::int64_t kSign = std::int64_t{1} << 63;
    for (int i = 0; i < masses; ++i) {
        const int first = endStart_[Index(i)], degree = endStart_[Index(i) + 1] - first;
        for (int k = 0; k < degree; ++k) {
            const int end = linkEnds_[Index(first + k)];
            const int j = end / 2;
            // Norm pushes its first mass by +F, Energy by -F; the second the
            // other way.
            const bool plus = (end % 2 == 0) != (specs_[Index(j)].law == Law::kEnergy);
            t.end[k][i] = j;
            t.sign[k][i] = plus ? 0 : kSign;
        }
        t.degree[i / 8] = std::max(t.degree[i / 8], degree);
    }
}

void EngineKernel::setTinyPlan(TinyPlan plan) {
    tinyPlan_ = plan;
    setSimdPath(requested_);
}

void EngineKernel::choosePlan() {
    const bool tiny = tinyFits_ && (tinyPlan_ == TinyPlan::kAlways ||
                                    (tinyPlan_ == TinyPlan::kAuto && path_ == SimdPath::kAvx512));
    if (tiny != tiny_) switchPlan(tiny);
}

void EngineKernel::switchPlan(bool tiny) {
    const int masses = massCount_;
    double z[Tiny::kLanes], zPrev[Tiny::kLanes], inv[Tiny::kLanes];
    for (int i = 0; i < masses; ++i) {
        const std::size_t r = row(i);
        z[i] = z_[now_][r];
        zPrev[i] = z_[1 - now_][r];
        inv[i] = inv_[r];
    }
    const std::size_t rows = Index(std::max(rowCount_, Tiny::kLanes));
    for (auto* table : {&z_[0], &z_[1], &inv_})
        std::fill(table->begin(), table->begin() + static_cast<std::ptrdiff_t>(rows), 0.0);
    for (int i = 0; i < masses; ++i) {
        row_[Index(i)] = tiny ? i : layoutRow_[Index(i)];
        const std::size_t r = row(i);
        z_[now_][r] = z[i];
        z_[1 - now_][r] = zPrev[i];
        inv_[r] = inv[i];
    }
    std::fill(slots_.begin(), slots_.begin() + slotCount_, 0.0);
    std::fill(linkForce_.begin(), linkForce_.begin() + positionCount_, 0.0);
    Tiny& t = tinyTables_[0];
    std::fill(std::begin(t.force), std::end(t.force), 0.0);
    tiny_ = tiny;
    stale_ = true;
}

void EngineKernel::setSimdPath(SimdPath path) {
    requested_ = path;
    // A tiny network is fastest with its own plan on the AVX-512 path.
    const bool wide = rowCount_ >= kWideRows || (tinyFits_ && tinyPlan_ != TinyPlan::kNever);
    path_ = ResolveSimdPath(path == SimdPath::kFastest && !wide ? SimdPath::kAvx2 : path);
    choosePlan();
}

void EngineKernel::setMass(int i, double z, double zPrev, double invMassDt2) {
    const std::size_t r = row(i);
    z_[now_][r] = z;
    z_[1 - now_][r] = zPrev;
    inv_[r] = invMassDt2;
    stale_ = true;
}

void EngineKernel::setPosition(int i, double z, double zPrev) {
    const std::size_t r = row(i);
    z_[now_][r] = z;
    z_[1 - now_][r] = zPrev;
    stale_ = true;
}

void EngineKernel::refreshElongations() {
    stale_ = false;
    if (tiny_) {
        const double* zPrev = z_[1 - now_].data();
        Tiny& t = tinyTables_[0];
        for (int j = 0; j < linkCount_; ++j)
            t.dzPrev[j] = zPrev[t.a[j]] - zPrev[t.b[j]];
        return;
    }
    const char* before = reinterpret_cast<const char*>(z_[1 - now_].data());
    auto at = [&](std::uint64_t offset) {
        double v;
        std::memcpy(&v, before + offset, sizeof v);
        return v;
    };
    for (int p = 0; p < chainStart_; ++p) {
        const std::uint64_t rows = ends_[Index(p)].rows;
        dzPrev_[Index(p)] = at(rows & 0xFFFF'FFFF) - at(rows >> 32);
    }
    stale_ = false;
}

double EngineKernel::force(int i) const {
    if (tiny_) return tinyTables_[0].force[i];
    double acc = 0.0;
    for (std::int32_t k = endStart_[Index(i)]; k < endStart_[Index(i) + 1]; ++k) {
        const EndForce& e = endForces_[Index(k)];
        const double f = e.sign == 0 ? slots_[Index(e.index)] : linkForce_[Index(e.index)];
        acc += e.sign < 0 ? -f : f;
    }
    return acc;
}

} // namespace kymata
