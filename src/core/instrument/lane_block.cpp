// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/lane_block.h"

#include "core/engine/simd.h"

#include <bit>
#include <cstddef>
#include <cstring>

// The step is compiled for each path of simd.h (the four lanes in one
// register from AVX2 on), and the block takes what the processor runs.
#define KYMATA_LANE_INLINE KYMATA_SIMD_INLINE
#define KYMATA_LANE_INLINE_LAMBDA KYMATA_SIMD_INLINE_LAMBDA

namespace kymata {

// Everything a run of the step reads and writes.
struct LaneBlock::Tables {
    const VoiceNetwork* net;
    char* rows;
    int* now; // which half of a row holds the current displacement
    char* slots;
    LinkLanes* coef;
    const double* fsV;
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

KYMATA_LANE_INLINE V4 Load(const void* p) {
    return simd::Load<V4>(p);
}

KYMATA_LANE_INLINE void Store(void* p, const V4& v) {
    simd::Store(p, v);
}

// 2 and the limit of a displacement; I: the path compiled for, whose chains
// limit their inner masses' new displacements after they have walked them all
// from AVX2 on (see ChainForces).
template <Isa I> struct Numbers { V4 two, limit; };

template <Isa I> KYMATA_LANE_INLINE V4 Limited(const V4& zNew, const Numbers<I>& num) {
    return simd::Limited<I>(zNew, num.limit);
}

template <Isa I>
KYMATA_LANE_INLINE V4 Integrate(const V4& z, const V4& zPrev, const V4& inv, const V4& force,
                                const Numbers<I>& num) {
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
template <Law L>
KYMATA_LANE_INLINE void LinkForces(const Plan& plan, int first, int end, const Rows& m, char* slots,
                                   LaneBlock::LinkLanes* coef, const CurveTable* curves,
                                   const V4& fsV) {
    const Plan::LinkEnds* ends = plan.links().data();
    for (int p = first; p < end; ++p) {
        const Plan::LinkEnds& l = ends[p];
        const V4 za = Load(m.now + l.a), zb = Load(m.now + l.b);
        const V4 dz = za - zb;
        const V4 dzp = Load(coef[p].dzPrev);
        Store(coef[p].dzPrev, dz);
        V4 onA, onB;
        if constexpr (L == Law::kBow) {
            const V4 d = dz - dzp;
            const V4 v = fsV * d;
            const CurveTable& t = curves[plan.curve(p)];
            const V4 bow = {EvalBow(t, v[0]), EvalBow(t, v[1]), EvalBow(t, v[2]), EvalBow(t, v[3])};
            onA = -d * bow;
            onB = -onA;
        } else if constexpr (L == Law::kGum) {
            const CurveTable& t = curves[plan.curve(p)];
            const V4 c = {EvalGum(t, dz[0]), EvalGum(t, dz[1]), EvalGum(t, dz[2]),
                          EvalGum(t, dz[3])};
            const V4 zRate = Load(coef[p].zRate);
            onA = -(c + zRate) * dz + zRate * dzp;
            onB = -onA;
        } else {
            const V4 f = Load(coef[p].negK) * dz + Load(coef[p].zRate) * dzp;
            onA = L == Law::kEnergy ? -f : f;
            onB = L == Law::kEnergy ? f : -f;
            if constexpr (L == Law::kHammer) {
                const V4i apart = za > zb;
                const V4 none = {kNoForce, kNoForce, kNoForce, kNoForce};
                onA = apart ? none : onA;
                onB = apart ? none : onB;
            }
        }
        Store(slots + l.slotA, onA);
        Store(slots + l.slotB, onB);
    }
}

// A chain: each link's force from the displacements of its two masses, and
// each inner mass integrated as soon as the links on both its sides are known
// (it sums the earlier link's force, then the later one's, as every mass sums
// in link order). start and end get the forces of the first and the last
// link in their slots. Nothing reads an inner mass but its two links, so its
// new displacement may overwrite the earlier one at once.
template <bool Energy, bool Reversed, Isa I>
KYMATA_LANE_INLINE void ChainForces(const Plan::Chain& c, const Rows& m, char* slots,
                                    LaneBlock::LinkLanes* coef, const Numbers<I>& num) {
    // The force of a link on its first mass, from the displacement nearer
    // start (z) and the one nearer end (zNext).
    auto force = [&](LaneBlock::LinkLanes& k, const V4& z, const V4& zNext)
                     KYMATA_LANE_INLINE_LAMBDA {
                         const V4 dz = Reversed ? zNext - z : z - zNext;
                         const V4 f = Load(k.negK) * dz + Load(k.zRate) * Load(k.dzPrev);
                         Store(k.dzPrev, dz);
                         return f;
                     };
    // An inner mass is the second mass of the earlier link and the first of the
    // later one (the other way round when reversed): the earlier link's force
    // on it is -f for Norm and f for Energy (the other way round when reversed).
    constexpr bool kSubtractEarlier = Energy == Reversed;
    LaneBlock::LinkLanes* k = coef + c.first;
    V4 z = Load(m.now + c.inner), zPrev = Load(m.before + c.inner);
    V4 f = force(k[0], Load(m.now + c.start), z);
    Store(slots + c.startSlot, Energy != Reversed ? -f : f);
    // The inner rows and the coefficients of the links after them, walked by
    // one byte offset.
    const char* now = m.now + c.inner;
    char* before = m.before + c.inner;
    const char* inv = m.inv + c.inner;
    char* after = reinterpret_cast<char*>(k + 1);
    const V4 zero = {0.0, 0.0, 0.0, 0.0};
    simd::Widest<> widest;
    // The link after the inner mass at offset at (displacements z, zPrev;
    // the force of the link before it f) to the next mass; integrates the
    // inner mass and returns the link's force.
    auto link = [&](std::ptrdiff_t at, const V4& z, const V4& zPrev, const V4& f,
                    const V4& zNext) KYMATA_LANE_INLINE_LAMBDA {
        const V4 g = force(*reinterpret_cast<LaneBlock::LinkLanes*>(after + at), z, zNext);
        const V4 sum = kSubtractEarlier ? (zero - f) + g : (zero + f) - g;
        if constexpr (I != Isa::kBaseline) {
            const V4 zNew = simd::Unlimited(num.two, z, zPrev, Load(inv + at), sum);
            widest.See(zNew);
            Store(before + at, zNew);
        } else {
            Store(before + at, Integrate(z, zPrev, Load(inv + at), sum, num));
        }
        return g;
    };
    constexpr std::ptrdiff_t kRow = Plan::kRowBytes;
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(c.count - 2) * kRow;
    std::ptrdiff_t at = 0;
    // Two inner masses a round, so that the displacements stay in their
    // registers from one to the next.
    for (; at + kRow < last; at += 2 * kRow) {
        const V4 z1 = Load(now + at + kRow), zPrev1 = Load(before + at + kRow);
        const V4 f1 = link(at, z, zPrev, f, z1);
        z = Load(now + at + 2 * kRow);
        const V4 zPrev2 = Load(before + at + 2 * kRow);
        f = link(at + kRow, z1, zPrev1, f1, z);
        zPrev = zPrev2;
    }
    if (at < last) {
        const V4 z1 = Load(now + at + kRow), zPrev1 = Load(before + at + kRow);
        f = link(at, z, zPrev, f, z1);
        z = z1;
        zPrev = zPrev1;
        at += kRow;
    }
    f = link(at, z, zPrev, f, Load(m.now + c.end));
    Store(slots + c.endSlot, Energy != Reversed ? f : -f);
    // Nothing in this step reads what the chain wrote, so the limits may come
    // last, and in a network that stays within them they never do.
    if constexpr (I != Isa::kBaseline)
        if (widest.MayBeBeyond())
            for (std::ptrdiff_t r = 0; r <= last; r += kRow)
                Store(before + r, Limited(Load(before + r), num));
}

// Rows first .. end - 1, degree slots each, read one after the other from slot.
template <int Degree, Isa I>
KYMATA_LANE_INLINE void IntegrateRun(int degree, int first, int end, const Rows& m,
                                     const char*& slot, const Numbers<I>& num) {
    const int n = Degree >= 0 ? Degree : degree;
    const std::uint32_t endRow = static_cast<std::uint32_t>(end) * Plan::kRowBytes;
    for (std::uint32_t row = static_cast<std::uint32_t>(first) * Plan::kRowBytes; row < endRow;
         row += Plan::kRowBytes, slot += static_cast<std::ptrdiff_t>(n) * Plan::kSlotBytes) {
        V4 force = {0.0, 0.0, 0.0, 0.0};
        for (int k = 0; k < n; ++k)
            force += Load(slot + static_cast<std::ptrdiff_t>(k) * Plan::kSlotBytes);
        Store(m.before + row,
              Integrate(Load(m.now + row), Load(m.before + row), Load(m.inv + row), force, num));
    }
}

// One step of the four lanes, as ScalarVoice::Step lane by lane: the links
// outside the chains write their slots, the chains integrate their inner
// masses, then every other mass sums its slots and is integrated.
template <Isa I>
KYMATA_LANE_INLINE void StepLanes(const LaneBlock::Tables& t, const Rows& m,
                                  const Numbers<I>& num) {
    const Plan& plan = t.net->lanePlan();
    const CurveTable* curves = t.net->curves().data();
    const V4 fsV = Load(t.fsV);
    const std::array<std::int32_t, 6>& law = plan.lawStart();
    auto first = [&](Law l) { return law[static_cast<std::size_t>(l)]; };
    auto end = [&](Law l) { return law[static_cast<std::size_t>(l) + 1]; };
    LinkForces<Law::kSpring>(plan, first(Law::kSpring), end(Law::kSpring), m, t.slots, t.coef,
                             curves, fsV);
    LinkForces<Law::kEnergy>(plan, first(Law::kEnergy), end(Law::kEnergy), m, t.slots, t.coef,
                             curves, fsV);
    LinkForces<Law::kHammer>(plan, first(Law::kHammer), end(Law::kHammer), m, t.slots, t.coef,
                             curves, fsV);
    LinkForces<Law::kBow>(plan, first(Law::kBow), end(Law::kBow), m, t.slots, t.coef, curves, fsV);
    LinkForces<Law::kGum>(plan, first(Law::kGum), end(Law::kGum), m, t.slots, t.coef, curves, fsV);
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

template <Isa I>
KYMATA_LANE_INLINE void RunLanes(const LaneBlock::Tables& t, int frames, VoiceInput* inputs,
                                 double* outLeft, double* outRight) {
    const Plan& plan = t.net->lanePlan();
    const std::array<std::int32_t, 6>& io = t.net->io();
    const std::uint32_t inL = plan.RowOffset(io[EngineArrays::kInputLeft]);
    const std::uint32_t inR = plan.RowOffset(io[EngineArrays::kInputRight]);
    const std::uint32_t outL = plan.RowOffset(io[EngineArrays::kOutputLeft]);
    const std::uint32_t outR = plan.RowOffset(io[EngineArrays::kOutputRight]);
    // Inputs that have ended (or never began) read zeros from then on.
    bool reading = false;
    for (int lane = 0; lane < LaneBlock::kLanes; ++lane)
        reading = reading || inputs[lane].position < inputs[lane].count;
    const V4 scale = {32767.0, 32767.0, 32767.0, 32767.0};
    const Numbers<I> num = {{t.two, t.two, t.two, t.two}, {t.limit, t.limit, t.limit, t.limit}};
    int now = *t.now;
    for (int n = 0; n < frames; ++n) {
        const std::ptrdiff_t nowBytes = now * Plan::kLaneBytes;
        const Rows m = {t.rows + nowBytes, t.rows + (Plan::kLaneBytes - nowBytes),
                        t.rows + Plan::kInvOffset};
        V4 left = {0.0, 0.0, 0.0, 0.0}, right = left;
        if (reading) {
            // As VoiceInput::Next: the same division, four at a time.
            for (int lane = 0; lane < LaneBlock::kLanes; ++lane) {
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
        const std::ptrdiff_t after = now * Plan::kLaneBytes;
        std::memcpy(outLeft + LaneBlock::kLanes * n, t.rows + after + outL, Plan::kLaneBytes);
        std::memcpy(outRight + LaneBlock::kLanes * n, t.rows + after + outR, Plan::kLaneBytes);
    }
    if (!reading)
        for (int lane = 0; lane < LaneBlock::kLanes; ++lane)
            inputs[lane].position += frames;
    *t.now = now;
}

void RunBaseline(const LaneBlock::Tables& t, int frames, VoiceInput* inputs, double* outLeft,
                 double* outRight) {
    RunLanes<Isa::kBaseline>(t, frames, inputs, outLeft, outRight);
}

#if KYMATA_SIMD_DISPATCH
KYMATA_TARGET_AVX2 void RunAvx2(const LaneBlock::Tables& t, int frames, VoiceInput* inputs,
                                double* outLeft, double* outRight) {
    RunLanes<Isa::kAvx2>(t, frames, inputs, outLeft, outRight);
}

KYMATA_TARGET_AVX512 void RunAvx512(const LaneBlock::Tables& t, int frames, VoiceInput* inputs,
                                    double* outLeft, double* outRight) {
    RunLanes<Isa::kAvx512>(t, frames, inputs, outLeft, outRight);
}
#endif

LaneBlock::RunFunction Pick(SimdPath path) {
#if KYMATA_SIMD_DISPATCH
    if (path == SimdPath::kAvx512) return RunAvx512;
    if (path == SimdPath::kAvx2) return RunAvx2;
#endif
    (void)path;
    return RunBaseline;
}

} // namespace

LaneBlock::LaneBlock(Kernel kernel)
    : path_(ResolveSimdPath(kernel)), run_(Pick(path_)), rows_(EngineArrays::kMassCapacity),
      slots_(2 * EngineArrays::kLinkCapacity), links_(EngineArrays::kLinkCapacity) {}

void LaneBlock::SetNetwork(const VoiceNetwork* network) {
    net_ = network;
    if (net_ == nullptr) return;
    // Lanes not started yet rest at zero with no force on them.
    for (int i = 0; i < net_->massCount(); ++i)
        Row(i) = MassLanes{};
    for (int j = 0; j < net_->linkCount(); ++j)
        links_[static_cast<std::size_t>(j)] = LinkLanes{};
    fsV_ = Lanes{};
}

void LaneBlock::StartLane(int lane, double fsV, double gain) {
    SetLaneRate(lane, fsV);
    for (int i = 0; i < net_->massCount(); ++i) {
        MassLanes& m = Row(i);
        m.z[now_][lane] = net_->z0(i) * gain;
        m.z[1 - now_][lane] = (net_->z0(i) - net_->v0(i) / fsV) * gain;
    }
    RefreshElongations(lane);
}

void LaneBlock::RefreshElongations(int lane) {
    const LaneBlockPlan& plan = net_->lanePlan();
    const std::vector<VoiceNetwork::LinkRow>& rows = net_->links();
    for (int j = 0; j < net_->linkCount(); ++j) {
        const VoiceNetwork::LinkRow& l = rows[static_cast<std::size_t>(j)];
        links_[static_cast<std::size_t>(plan.CoefficientPosition(j))].dzPrev[lane] =
            zPrev(lane, l.a) - zPrev(lane, l.b);
    }
}

void LaneBlock::SetLaneRate(int lane, double fsV) {
    fsV_.v[lane] = fsV;
    for (int i = 0; i < net_->massCount(); ++i)
        Row(i).inv[lane] = net_->InvMassDt2(i, fsV);
    const LaneBlockPlan& plan = net_->lanePlan();
    for (int j = 0; j < net_->linkCount(); ++j) {
        LinkLanes& l = links_[static_cast<std::size_t>(plan.CoefficientPosition(j))];
        l.negK[lane] = net_->NegKTotal(j, fsV);
        l.zRate[lane] = net_->ZRate(j, fsV);
    }
}

void LaneBlock::SetLanePosition(int lane, int i, double z) {
    MassLanes& m = Row(i);
    m.z[0][lane] = z;
    m.z[1][lane] = z;
    RefreshElongations(lane);
}

void LaneBlock::ShiftLaneMass(int lane, int i, double dz) {
    MassLanes& m = Row(i);
    m.z[0][lane] += dz;
    m.z[1][lane] += dz;
    RefreshElongations(lane);
}

void LaneBlock::Run(int frames, VoiceInput* inputs, double* outLeft, double* outRight) {
    const Tables t = {net_,          reinterpret_cast<char*>(rows_.data()),
                      &now_,         reinterpret_cast<char*>(slots_.data()),
                      links_.data(), fsV_.v,
                      2.0,           1.0e7};
    run_(t, frames, inputs, outLeft, outRight);
}

} // namespace kymata
