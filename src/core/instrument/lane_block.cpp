// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/lane_block.h"

#include "core/engine/simd.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

// The step is compiled for each path of simd.h (four lanes in one register
// from AVX2 on, eight with AVX-512), for four lanes and for eight, and the
// block takes what the processor runs.
#define KYMATA_LANE_INLINE KYMATA_SIMD_INLINE
#define KYMATA_LANE_INLINE_LAMBDA KYMATA_SIMD_INLINE_LAMBDA

namespace kymata {

// Everything a run of the step reads and writes.
struct LaneBlock::Tables {
    const VoiceNetwork* net;
    char* rows;
    int* now; // which half of a row holds the current displacement
    char* slots;
    char* coef; // each link's negK, zRate and dzPrev, a lane's width each
    const double* fsV;
    const double* bowScale; // Bow's force at fsV as at the model's own rate
    // 2 and 1.0e7 (the limit of a displacement), read at run time: knowing
    // them, GCC would add z to itself on the busier adder instead of
    // multiplying, and spell the limits out as compares and blends instead of
    // minpd and maxpd (the same operations either way).
    double two, limit;
};

namespace {

using Plan = LaneBlockPlan;
using Law = VoiceNetwork::Law;

static_assert(sizeof(LaneBlock::MassLanes) == Plan::kRowBytes);
static_assert(offsetof(LaneBlock::MassLanes, inv) == Plan::kInvOffset);
static_assert(sizeof(LaneBlock::Lanes) == Plan::kSlotBytes);
// A chain walks its inner rows and its links' coefficients by one offset.
static_assert(sizeof(LaneBlock::LinkLanes) == Plan::kRowBytes);

using simd::Isa;
using simd::kNoForce;
using simd::V2;
using simd::V4;
using simd::V4i;

template <class V> KYMATA_LANE_INLINE V Load(const void* p) {
    return simd::Load<V>(p);
}

template <class V> KYMATA_LANE_INLINE void Store(void* p, const V& v) {
    simd::Store(p, v);
}

// How a block of V's lanes (four or eight) lays out the plan's rows, slots
// and coefficients: the plan's byte offsets are those of four lanes, times
// kScale.
template <class V> struct Width {
    static constexpr int kLanes = simd::kWidth<V>;
    static constexpr std::ptrdiff_t kScale = kLanes / 4;
    static constexpr std::ptrdiff_t kLaneBytes = Plan::kLaneBytes * kScale;
    static constexpr std::ptrdiff_t kRowBytes = Plan::kRowBytes * kScale;
    // A link's coefficients: negK, zRate, dzPrev.
    static char* negK(char* link) { return link; }
    static char* zRate(char* link) { return link + kLaneBytes; }
    static char* dzPrev(char* link) { return link + 2 * kLaneBytes; }
    static char* link(char* coef, int position) { return coef + position * kRowBytes; }
};

// 2 and the limit of a displacement; I: the path compiled for, whose chains
// limit their inner masses' new displacements after they have walked them all
// from AVX2 on (see ChainForces).
template <Isa I, class V> struct Numbers { V two, limit; };

template <Isa I, class V> KYMATA_LANE_INLINE V Limited(const V& zNew, const Numbers<I, V>& num) {
    return simd::Limited<I>(zNew, num.limit);
}

template <Isa I, class V>
KYMATA_LANE_INLINE V Integrate(const V& z, const V& zPrev, const V& inv, const V& force,
                               const Numbers<I, V>& num) {
    return Limited(simd::Unlimited(num.two, z, zPrev, inv, force), num);
}

// Where one step reads and writes: the current displacements (now), those of
// the sample before, which the step overwrites with the new ones (before), and
// invMassDt2, each at a row's offset.
struct Rows {
    const char* now;
    char* before;
    const char* inv;
};

// The forces of the links first .. end - 1 of the batch of law L, each written
// to its two slots.
template <Law L, class V>
KYMATA_LANE_INLINE void LinkForces(const Plan& plan, int first, int end, const Rows& m, char* slots,
                                   char* coef, const CurveTable* curves, const V& fsV,
                                   const V& bowScale) {
    using W = Width<V>;
    constexpr std::ptrdiff_t S = W::kScale;
    const Plan::LinkEnds* ends = plan.links().data();
    for (int p = first; p < end; ++p) {
        const Plan::LinkEnds& l = ends[p];
        char* k = W::link(coef, p);
        const V za = Load<V>(m.now + S * l.a), zb = Load<V>(m.now + S * l.b);
        const V dz = za - zb;
        const V dzp = Load<V>(W::dzPrev(k));
        Store(W::dzPrev(k), dz);
        V onA, onB;
        if constexpr (L == Law::kBow) {
            const V d = dz - dzp;
            const V v = fsV * d;
            const CurveTable& t = curves[plan.curve(p)];
            V bow;
            for (int q = 0; q < W::kLanes; ++q)
                bow[q] = EvalBow(t, v[q]);
            onA = -d * bow * bowScale;
            onB = -onA;
        } else if constexpr (L == Law::kGum) {
            const CurveTable& t = curves[plan.curve(p)];
            V c;
            for (int q = 0; q < W::kLanes; ++q)
                c[q] = EvalGum(t, dz[q]);
            const V zRate = Load<V>(W::zRate(k));
            onA = -(c + zRate) * dz + zRate * dzp;
            onB = -onA;
        } else {
            const V f = Load<V>(W::negK(k)) * dz + Load<V>(W::zRate(k)) * dzp;
            onA = L == Law::kEnergy ? -f : f;
            onB = L == Law::kEnergy ? f : -f;
            if constexpr (L == Law::kHammer) {
                const auto apart = za > zb;
                const V none = simd::Splat<V>(kNoForce);
                onA = apart ? none : onA;
                onB = apart ? none : onB;
            }
        }
        Store(slots + S * l.slotA, onA);
        Store(slots + S * l.slotB, onB);
    }
}

// A chain: each link's force from the displacements of its two masses, and
// each inner mass integrated as soon as the links on both its sides are known
// (it sums the earlier link's force, then the later one's, as every mass sums
// in link order). start and end get the forces of the first and the last
// link in their slots. Nothing reads an inner mass but its two links, so its
// new displacement may overwrite the earlier one at once.
template <bool Energy, bool Reversed, Isa I, class V>
KYMATA_LANE_INLINE void ChainForces(const Plan::Chain& c, const Rows& m, char* slots, char* coef,
                                    const Numbers<I, V>& num) {
    using W = Width<V>;
    constexpr std::ptrdiff_t S = W::kScale;
    // The force of a link on its first mass, from the displacement nearer
    // start (z) and the one nearer end (zNext).
    auto force = [&](char* k, const V& z, const V& zNext) KYMATA_LANE_INLINE_LAMBDA {
        const V dz = Reversed ? zNext - z : z - zNext;
        const V f = Load<V>(W::negK(k)) * dz + Load<V>(W::zRate(k)) * Load<V>(W::dzPrev(k));
        Store(W::dzPrev(k), dz);
        return f;
    };
    // An inner mass is the second mass of the earlier link and the first of the
    // later one (the other way round when reversed): the earlier link's force
    // on it is -f for Norm and f for Energy (the other way round when reversed).
    constexpr bool kSubtractEarlier = Energy == Reversed;
    char* k = W::link(coef, c.first);
    V z = Load<V>(m.now + S * c.inner), zPrev = Load<V>(m.before + S * c.inner);
    V f = force(k, Load<V>(m.now + S * c.start), z);
    Store(slots + S * c.startSlot, Energy != Reversed ? -f : f);
    // The inner rows and the coefficients of the links after them, walked by
    // one byte offset.
    const char* now = m.now + S * c.inner;
    char* before = m.before + S * c.inner;
    const char* inv = m.inv + S * c.inner;
    char* after = k + W::kRowBytes;
    const V zero = simd::Splat<V>(0.0);
    simd::Widest<V> widest;
    // The link after the inner mass at offset at (displacements z, zPrev;
    // the force of the link before it f) to the next mass; integrates the
    // inner mass and returns the link's force.
    auto link = [&](std::ptrdiff_t at, const V& z, const V& zPrev, const V& f,
                    const V& zNext) KYMATA_LANE_INLINE_LAMBDA {
        const V g = force(after + at, z, zNext);
        const V sum = kSubtractEarlier ? (zero - f) + g : (zero + f) - g;
        if constexpr (I != Isa::kBaseline) {
            const V zNew = simd::Unlimited(num.two, z, zPrev, Load<V>(inv + at), sum);
            widest.see(zNew);
            Store(before + at, zNew);
        } else {
            Store(before + at, Integrate(z, zPrev, Load<V>(inv + at), sum, num));
        }
        return g;
    };
    constexpr std::ptrdiff_t kRow = W::kRowBytes;
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(c.count - 2) * kRow;
    std::ptrdiff_t at = 0;
    // Two inner masses a round, so that the displacements stay in their
    // registers from one to the next.
    for (; at + kRow < last; at += 2 * kRow) {
        const V z1 = Load<V>(now + at + kRow), zPrev1 = Load<V>(before + at + kRow);
        const V f1 = link(at, z, zPrev, f, z1);
        z = Load<V>(now + at + 2 * kRow);
        const V zPrev2 = Load<V>(before + at + 2 * kRow);
        f = link(at + kRow, z1, zPrev1, f1, z);
        zPrev = zPrev2;
    }
    if (at < last) {
        const V z1 = Load<V>(now + at + kRow), zPrev1 = Load<V>(before + at + kRow);
        f = link(at, z, zPrev, f, z1);
        z = z1;
        zPrev = zPrev1;
        at += kRow;
    }
    f = link(at, z, zPrev, f, Load<V>(m.now + S * c.end));
    Store(slots + S * c.endSlot, Energy != Reversed ? f : -f);
    // Nothing in this step reads what the chain wrote, so the limits may come
    // last, and in a network that stays within them they never do.
    if constexpr (I != Isa::kBaseline)
        if (widest.mayBeBeyond())
            for (std::ptrdiff_t r = 0; r <= last; r += kRow)
                Store(before + r, Limited(Load<V>(before + r), num));
}

// Rows first .. end - 1, degree slots each, read one after the other from slot.
template <int Degree, Isa I, class V>
KYMATA_LANE_INLINE void IntegrateRun(int degree, int first, int end, const Rows& m,
                                     const char*& slot, const Numbers<I, V>& num) {
    using W = Width<V>;
    const int n = Degree >= 0 ? Degree : degree;
    const std::ptrdiff_t endRow = end * W::kRowBytes;
    for (std::ptrdiff_t row = first * W::kRowBytes; row < endRow;
         row += W::kRowBytes, slot += n * W::kLaneBytes) {
        V force = simd::Splat<V>(0.0);
        for (int k = 0; k < n; ++k)
            force += Load<V>(slot + k * W::kLaneBytes);
        Store(m.before + row, Integrate(Load<V>(m.now + row), Load<V>(m.before + row),
                                        Load<V>(m.inv + row), force, num));
    }
}

// One step of the four lanes, as ScalarVoice::step lane by lane: the links
// outside the chains write their slots, the chains integrate their inner
// masses, then every other mass sums its slots and is integrated.
template <Isa I, class V>
KYMATA_LANE_INLINE void StepLanes(const LaneBlock::Tables& t, const Rows& m,
                                  const Numbers<I, V>& num) {
    const Plan& plan = t.net->lanePlan();
    const CurveTable* curves = t.net->curves().data();
    const V fsV = Load<V>(t.fsV);
    const V bowScale = Load<V>(t.bowScale);
    const std::array<std::int32_t, 6>& law = plan.lawStart();
    auto first = [&](Law l) { return law[static_cast<std::size_t>(l)]; };
    auto end = [&](Law l) { return law[static_cast<std::size_t>(l) + 1]; };
    LinkForces<Law::kSpring>(plan, first(Law::kSpring), end(Law::kSpring), m, t.slots, t.coef,
                             curves, fsV, bowScale);
    LinkForces<Law::kEnergy>(plan, first(Law::kEnergy), end(Law::kEnergy), m, t.slots, t.coef,
                             curves, fsV, bowScale);
    LinkForces<Law::kHammer>(plan, first(Law::kHammer), end(Law::kHammer), m, t.slots, t.coef,
                             curves, fsV, bowScale);
    LinkForces<Law::kBow>(plan, first(Law::kBow), end(Law::kBow), m, t.slots, t.coef, curves, fsV,
                          bowScale);
    LinkForces<Law::kGum>(plan, first(Law::kGum), end(Law::kGum), m, t.slots, t.coef, curves, fsV,
                          bowScale);
    for (const Plan::Chain& chain : plan.chains()) {
        if (chain.reversed) {
            if (chain.energy)
                ChainForces<true, true>(chain, m, t.slots, t.coef, num);
            else
                ChainForces<false, true>(chain, m, t.slots, t.coef, num);
        } else {
            if (chain.energy)
                ChainForces<true, false>(chain, m, t.slots, t.coef, num);
            else
                ChainForces<false, false>(chain, m, t.slots, t.coef, num);
        }
    }
    const char* slot = t.slots;
    for (const Plan::MassRun& run : plan.massRuns())
        simd::WithDegree(run.degree, [&](auto d) KYMATA_LANE_INLINE_LAMBDA {
            IntegrateRun<decltype(d)::value>(run.degree, run.first, run.end, m, slot, num);
        });
}

template <Isa I, class V>
KYMATA_LANE_INLINE void RunLanes(const LaneBlock::Tables& t, int frames, VoiceInput* inputs,
                                 double* outLeft, double* outRight) {
    using W = Width<V>;
    constexpr std::ptrdiff_t S = W::kScale;
    constexpr int kLanes = W::kLanes;
    const Plan& plan = t.net->lanePlan();
    const std::array<std::int32_t, 6>& io = t.net->io();
    const std::ptrdiff_t inL = S * plan.rowOffset(io[EngineArrays::kInputLeft]);
    const std::ptrdiff_t inR = S * plan.rowOffset(io[EngineArrays::kInputRight]);
    const std::ptrdiff_t outL = S * plan.rowOffset(io[EngineArrays::kOutputLeft]);
    const std::ptrdiff_t outR = S * plan.rowOffset(io[EngineArrays::kOutputRight]);
    // Inputs that have ended (or never began) read zeros from then on.
    bool reading = false;
    for (int lane = 0; lane < kLanes; ++lane)
        reading = reading || inputs[lane].position < inputs[lane].count;
    const V scale = simd::Splat<V>(32767.0);
    const Numbers<I, V> num = {simd::Splat<V>(t.two), simd::Splat<V>(t.limit)};
    int now = *t.now;
    for (int n = 0; n < frames; ++n) {
        const std::ptrdiff_t nowBytes = now * W::kLaneBytes;
        const Rows m = {t.rows + nowBytes, t.rows + (W::kLaneBytes - nowBytes),
                        t.rows + S * Plan::kInvOffset};
        V left = simd::Splat<V>(0.0), right = left;
        if (reading) {
            // As VoiceInput::Next: the same division, a lane's width at a time.
            for (int lane = 0; lane < kLanes; ++lane) {
                VoiceInput& in = inputs[lane];
                if (in.position < in.count) {
                    left[lane] = in.frames[2 * in.position];
                    right[lane] = in.frames[2 * in.position + 1];
                }
                ++in.position;
            }
            left /= scale;
            right /= scale;
        }
        // The right input wins when both name one mass.
        Store(t.rows + nowBytes + inL, left);
        Store(t.rows + nowBytes + inR, right);
        StepLanes(t, m, num);
        now = 1 - now;
        const std::ptrdiff_t after = now * W::kLaneBytes;
        std::memcpy(outLeft + kLanes * n, t.rows + after + outL, W::kLaneBytes);
        std::memcpy(outRight + kLanes * n, t.rows + after + outR, W::kLaneBytes);
    }
    if (!reading)
        for (int lane = 0; lane < kLanes; ++lane)
            inputs[lane].position += frames;
    *t.now = now;
}

// The step of each path, for four lanes and for eight.
template <class V>
void RunBaseline(const LaneBlock::Tables& t, int frames, VoiceInput* inputs, double* outLeft,
                 double* outRight) {
    RunLanes<Isa::kBaseline, V>(t, frames, inputs, outLeft, outRight);
}

#if KYMATA_SIMD_DISPATCH
template <class V>
KYMATA_TARGET_AVX2 void RunAvx2(const LaneBlock::Tables& t, int frames, VoiceInput* inputs,
                                double* outLeft, double* outRight) {
    RunLanes<Isa::kAvx2, V>(t, frames, inputs, outLeft, outRight);
}

template <class V>
KYMATA_TARGET_AVX512 void RunAvx512(const LaneBlock::Tables& t, int frames, VoiceInput* inputs,
                                    double* outLeft, double* outRight) {
    RunLanes<Isa::kAvx512, V>(t, frames, inputs, outLeft, outRight);
}
#endif

template <class V> LaneBlock::RunFunction Pick(SimdPath path) {
#if KYMATA_SIMD_DISPATCH
    if (path == SimdPath::kAvx512) return RunAvx512<V>;
    if (path == SimdPath::kAvx2) return RunAvx2<V>;
#endif
    (void)path;
    return RunBaseline<V>;
}

} // namespace

int LaneBlock::preferredLanes(Kernel kernel) {
    return ResolveSimdPath(kernel) == SimdPath::kAvx512 ? kMaxLanes : kLanes;
}

LaneBlock::LaneBlock(Kernel kernel, int lanes)
    // Four lanes fill an AVX2 register, which the AVX-512 path steps no faster.
    : path_(ResolveSimdPath(kernel == Kernel::kFastest && lanes != kMaxLanes ? Kernel::kAvx2
                                                                             : kernel)),
      lanes_(lanes == kMaxLanes ? kMaxLanes : kLanes), scale_(lanes_ / kLanes),
      run_(lanes_ == kMaxLanes ? Pick<simd::V8>(path_) : Pick<simd::V4>(path_)),
      rows_(static_cast<std::size_t>(scale_ * EngineArrays::kMassCapacity)),
      slots_(static_cast<std::size_t>(scale_ * 2 * EngineArrays::kLinkCapacity)),
      links_(static_cast<std::size_t>(scale_ * EngineArrays::kLinkCapacity)) {}

double* LaneBlock::rowLanes(int i, int part) {
    return reinterpret_cast<double*>(reinterpret_cast<char*>(rows_.data()) +
                                     scale_ * net_->lanePlan().rowOffset(i)) +
           part * lanes_;
}

const double* LaneBlock::rowLanes(int i, int part) const {
    return const_cast<LaneBlock*>(this)->rowLanes(i, part);
}

double* LaneBlock::linkLanesOf(int j, int part) {
    const std::size_t position = static_cast<std::size_t>(net_->lanePlan().coefficientPosition(j));
    return reinterpret_cast<double*>(links_.data()) + (3 * position + part) * lanes_;
}

void LaneBlock::setNetwork(const VoiceNetwork* network) {
    net_ = network;
    if (net_ == nullptr) return;
    // Lanes not started yet rest at zero with no force on them.
    std::fill_n(rows_.begin(), scale_ * net_->massCount(), MassLanes{});
    std::fill_n(links_.begin(), scale_ * net_->linkCount(), LinkLanes{});
    std::fill(std::begin(fsV_), std::end(fsV_), 0.0);
    std::fill(std::begin(bowScale_), std::end(bowScale_), 0.0);
}

void LaneBlock::startLane(int lane, double fsV, double gain) {
    setLaneRate(lane, fsV);
    for (int i = 0; i < net_->massCount(); ++i) {
        rowLanes(i, now_)[lane] = net_->z0(i) * gain;
        rowLanes(i, 1 - now_)[lane] = (net_->z0(i) - net_->v0(i) / fsV) * gain;
    }
    refreshElongations(lane);
}

void LaneBlock::refreshElongations(int lane) {
    const std::vector<VoiceNetwork::LinkRow>& rows = net_->links();
    for (int j = 0; j < net_->linkCount(); ++j) {
        const VoiceNetwork::LinkRow& l = rows[static_cast<std::size_t>(j)];
        linkLanesOf(j, kDzPrev)[lane] = zPrev(lane, l.a) - zPrev(lane, l.b);
    }
}

void LaneBlock::setLaneRate(int lane, double fsV) {
    fsV_[lane] = fsV;
    bowScale_[lane] = net_->bowScale(fsV);
    for (int i = 0; i < net_->massCount(); ++i)
        rowLanes(i, kInv)[lane] = net_->invMassDt2(i, fsV);
    for (int j = 0; j < net_->linkCount(); ++j) {
        linkLanesOf(j, kNegK)[lane] = net_->negKTotal(j, fsV);
        linkLanesOf(j, kZRate)[lane] = net_->zRate(j, fsV);
    }
}

void LaneBlock::copyLane(const LaneBlock& from, int fromLane, int toLane) {
    fsV_[toLane] = from.fsV_[fromLane];
    bowScale_[toLane] = from.bowScale_[fromLane];
    for (int i = 0; i < net_->massCount(); ++i) {
        rowLanes(i, now_)[toLane] = from.rowLanes(i, from.now_)[fromLane];
        rowLanes(i, 1 - now_)[toLane] = from.rowLanes(i, 1 - from.now_)[fromLane];
        rowLanes(i, kInv)[toLane] = from.rowLanes(i, kInv)[fromLane];
    }
    LaneBlock& source = const_cast<LaneBlock&>(from);
    for (int j = 0; j < net_->linkCount(); ++j)
        for (int part : {kNegK, kZRate, kDzPrev})
            linkLanesOf(j, part)[toLane] = source.linkLanesOf(j, part)[fromLane];
}

void LaneBlock::setLanePosition(int lane, int i, double z) {
    rowLanes(i, 0)[lane] = z;
    rowLanes(i, 1)[lane] = z;
    refreshElongations(lane);
}

void LaneBlock::shiftLaneMass(int lane, int i, double dz) {
    rowLanes(i, 0)[lane] += dz;
    rowLanes(i, 1)[lane] += dz;
    refreshElongations(lane);
}

void LaneBlock::run(int frames, VoiceInput* inputs, double* outLeft, double* outRight) {
    const Tables t = {net_,
                      reinterpret_cast<char*>(rows_.data()),
                      &now_,
                      reinterpret_cast<char*>(slots_.data()),
                      reinterpret_cast<char*>(links_.data()),
                      fsV_,
                      bowScale_,
                      2.0,
                      1.0e7};
    run_(t, frames, inputs, outLeft, outRight);
}

} // namespace kymata
