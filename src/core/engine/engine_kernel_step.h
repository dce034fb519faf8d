// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The body of EngineKernel::step, included by the two steppers (the engine's
// and the emulated board's), each of which instantiates it for its curves.
#include "core/engine/engine_kernel.h"
#include "core/engine/simd.h"

#include <cstring>
#include <type_traits>

namespace kymata {

namespace engine_kernel {

using simd::Isa;
using simd::Load;
using simd::Store;
using simd::V4;
using simd::V4i;

KYMATA_SIMD_INLINE std::uint32_t Low(std::uint64_t w) {
    return static_cast<std::uint32_t>(w);
}

KYMATA_SIMD_INLINE std::uint32_t High(std::uint64_t w) {
    return static_cast<std::uint32_t>(w >> 32);
}

KYMATA_SIMD_INLINE double At(const char* base, std::uint32_t offset) {
    double v;
    std::memcpy(&v, base + offset, sizeof v);
    return v;
}

KYMATA_SIMD_INLINE void Put(char* base, std::uint32_t offset, double v) {
    std::memcpy(base + offset, &v, sizeof v);
}

// 2 and the limit of a displacement, read at run time: knowing them, GCC
// would add z to itself on the busier adders instead of multiplying, and
// spell the limits out as compares and blends (the same results either way).
struct Numbers {
    double two, limit;
};

// The register of a path: eight doubles with AVX-512, four with AVX2, two
// without (SSE2's, which GCC keeps in registers where it would spill pairs).
template <Isa I>
using Wide = std::conditional_t<I == Isa::kAvx512, simd::V8,
                                std::conditional_t<I == Isa::kAvx2, V4, simd::V2>>;
template <Isa I>
using WideI = std::conditional_t<I == Isa::kAvx512, simd::V8i,
                                 std::conditional_t<I == Isa::kAvx2, V4i, simd::V2i>>;

// zNew = 2 z - zPrev + invMassDt2 * force, above 1.0e7 set to 1.0e7, below
// -1.0e7 or not a number set to -1.0e7; four masses at once.
template <Isa I, class V>
KYMATA_SIMD_INLINE V Integrate(const V& z, const V& zPrev, const V& inv, const V& force,
                               const Numbers& num) {
    return simd::Limited<I>(simd::Unlimited(simd::Splat<V>(num.two), z, zPrev, inv, force),
                            simd::Splat<V>(num.limit));
}

// Norm, Energy (and, with Hammer, Hammer) links p .. p + 3: F = -kTotal dz +
// zRate dzp with dzp the elongation they computed a step earlier, F into
// each link's low slot, -F into its high one.
template <bool Hammer>
KYMATA_SIMD_INLINE void SpringForces(int p, const EngineKernel::LinkEnds* ends, const char* now,
                                     char* slotBytes, const double* negK, const double* zRate,
                                     double* dzPrev) {
    const EngineKernel::LinkEnds& e0 = ends[p];
    const EngineKernel::LinkEnds& e1 = ends[p + 1];
    const EngineKernel::LinkEnds& e2 = ends[p + 2];
    const EngineKernel::LinkEnds& e3 = ends[p + 3];
    const V4 za = {At(now, Low(e0.rows)), At(now, Low(e1.rows)), At(now, Low(e2.rows)),
                   At(now, Low(e3.rows))};
    const V4 zb = {At(now, High(e0.rows)), At(now, High(e1.rows)), At(now, High(e2.rows)),
                   At(now, High(e3.rows))};
    const V4 dz = za - zb;
    V4 f = Load<V4>(negK + p) * dz + Load<V4>(zRate + p) * Load<V4>(dzPrev + p);
    Store(dzPrev + p, dz);
    V4 nf = -f;
    if constexpr (Hammer) {
        // Apart, a hammer adds nothing to either mass.
        const V4i apart = za > zb;
        const V4 none = simd::Splat<V4>(simd::kNoForce);
        f = simd::Select(apart, none, f);
        nf = simd::Select(apart, none, nf);
    }
    Put(slotBytes, Low(e0.slotPair), f[0]);
    Put(slotBytes, High(e0.slotPair), nf[0]);
    Put(slotBytes, Low(e1.slotPair), f[1]);
    Put(slotBytes, High(e1.slotPair), nf[1]);
    Put(slotBytes, Low(e2.slotPair), f[2]);
    Put(slotBytes, High(e2.slotPair), nf[2]);
    Put(slotBytes, Low(e3.slotPair), f[3]);
    Put(slotBytes, High(e3.slotPair), nf[3]);
}

// One chain: its links' forces four at a time from two overlapping loads of
// its rows, and its masses integrated four at a time as soon as the links on
// both sides of them are known (each sums the earlier link's force, then the
// later one's, as every mass sums in link order). Its start and end get the
// forces of its first and last link in their slots. Nothing else reads an
// inner mass, so its new displacement may overwrite the older one at once;
// the registers that reach past the chain compute its copies and spare rows,
// which nothing reads.
template <Isa I, bool Energy, bool Reversed>
KYMATA_SIMD_INLINE void ChainStep(const EngineKernel::Chain& c, const double* now, double* before,
                                  const double* inv, char* slotBytes, const double* negK,
                                  const double* zRate, double* linkForce, const Numbers& num) {
    using V = Wide<I>;
    using Vi = WideI<I>;
    constexpr int kW = simd::kWidth<V>;
    // An inner mass is the second mass of the earlier link and the first of the
    // later one (the other way round when reversed): the earlier link's force
    // on it is -F for Norm and F for Energy (the other way round when reversed).
    constexpr bool kSubtractEarlier = Energy == Reversed;
    const double* z = now + c.first;
    double* zPrev = before + c.first;
    const double* i = inv + c.first;
    const double* k = negK + c.position;
    const double* r = zRate + c.position;
    double* out = linkForce + c.position;
    const V zero = simd::Splat<V>(0.0);
    const V two = simd::Splat<V>(num.two);
    const int links = c.links;
    // The end masses join the rows of the first and the last register here
    // (their copies' rows are never written, so that no register waits for a
    // single double's store).
    const int endLane = (links - 1) % kW;
    const int lastT = links - 1 - endLane;
    Vi lane;
    for (int q = 0; q < kW; ++q)
        lane[q] = q;
    const Vi endMask = lane == simd::Splat<Vi>(static_cast<long long>(endLane));
    const Vi startMask = lane == simd::Splat<Vi>(0LL);
    const V startZ = simd::Splat<V>(now[c.start]), startP = simd::Splat<V>(before[c.start]);
    const V endZ = simd::Splat<V>(now[c.end]), endP = simd::Splat<V>(before[c.end]);
    const std::uint32_t startSlot = static_cast<std::uint32_t>(c.startSlot) * sizeof(double);
    const std::uint32_t endSlot = static_cast<std::uint32_t>(c.endSlot) * sizeof(double);
    [[maybe_unused]] simd::Widest<V> widest;
    V earlierF = zero;
    // first and last as types, so that each call is compiled for its own.
    auto group = [&](int t, auto first, auto last) KYMATA_SIMD_INLINE_LAMBDA {
        V zLow = Load<V>(z + t), zHigh = Load<V>(z + t + 1);
        V pLow = Load<V>(zPrev + t), pHigh = Load<V>(zPrev + t + 1);
        if constexpr (first) {
            zLow = simd::Select(startMask, startZ, zLow);
            pLow = simd::Select(startMask, startP, pLow);
        }
        if constexpr (last) {
            zHigh = simd::Select(endMask, endZ, zHigh);
            pHigh = simd::Select(endMask, endP, pHigh);
        }
        const V dz = Reversed ? zHigh - zLow : zLow - zHigh;
        const V dzp = Reversed ? pHigh - pLow : pLow - pHigh;
        const V f = Load<V>(k + t) * dz + Load<V>(r + t) * dzp;
        Store(out + t, f);
        // The forces of the links before rows t .. t + kW - 1.
        V earlier;
        if constexpr (kW == 8)
            earlier = __builtin_shufflevector(earlierF, f, 7, 8, 9, 10, 11, 12, 13, 14);
        else if constexpr (kW == 4)
            earlier = __builtin_shufflevector(earlierF, f, 3, 4, 5, 6);
        else
            earlier = __builtin_shufflevector(earlierF, f, 1, 2);
        const V sum = kSubtractEarlier ? (zero - earlier) + f : (zero + earlier) - f;
        if constexpr (I != Isa::kBaseline) {
            const V zNew = simd::Unlimited(two, zLow, pLow, Load<V>(i + t), sum);
            widest.see(zNew);
            Store(zPrev + t, zNew);
        } else {
            Store(zPrev + t, Integrate<I>(zLow, pLow, Load<V>(i + t), sum, num));
        }
        earlierF = f;
        // The forces on start and end, from the registers.
        if constexpr (first) Put(slotBytes, startSlot, Energy != Reversed ? -f[0] : f[0]);
        if constexpr (last) {
            const double f1 = f[endLane];
            Put(slotBytes, endSlot, Energy != Reversed ? f1 : -f1);
        }
    };
    const std::true_type yes;
    const std::false_type no;
    if (lastT == 0) {
        group(0, yes, yes);
    } else {
        group(0, yes, no);
        for (int t = kW; t < lastT; t += kW)
            group(t, no, no);
        group(lastT, no, yes);
    }
    // Nothing in this step reads what the chain wrote, so the limits may come
    // last, and in a network that stays within them they never do.
    if constexpr (I != Isa::kBaseline)
        if (widest.mayBeBeyond())
            for (int t = 0; t < links; t += kW)
                Store(zPrev + t, simd::Limited<I>(Load<V>(zPrev + t), simd::Splat<V>(num.limit)));
}

// Rows first .. end - 1, eight at a time (in narrower registers below AVX-512), each
// summing its Degree slots (n when Degree is -1), eight rows' slots side by side.
// A register's slots read one double at a time. In a small network the links
// wrote them a moment ago, one double at a time, and a load of the whole
// register would wait until every one of those stores had reached the cache
// (volatile: so that the compiler keeps the loads apart).
template <class V> KYMATA_SIMD_INLINE V GatherSlots(const double* s) {
    V v;
    for (int q = 0; q < simd::kWidth<V>; ++q)
        v[q] = *static_cast<const volatile double*>(s + q);
    return v;
}

template <Isa I, int Degree, bool Gathered>
KYMATA_SIMD_INLINE void IntegrateRun(const EngineKernel::MassRun& run, const double* now,
                                     double* before, const double* inv, const double* slots,
                                     const Numbers& num) {
    using V = Wide<I>;
    constexpr int kW = simd::kWidth<V>;
    const int n = Degree >= 0 ? Degree : run.degree;
    const double* s = slots + run.slot;
    const int first = run.first, end = run.end;
    const V two = simd::Splat<V>(num.two);
    [[maybe_unused]] simd::Widest<V> widest;
    for (int p = first; p < end; p += 8, s += 8 * n)
        for (int h = 0; h < 8; h += kW) {
            V force = simd::Splat<V>(0.0);
            for (int k = 0; k < n; ++k)
                force += Gathered ? GatherSlots<V>(s + 8 * k + h) : Load<V>(s + 8 * k + h);
            const double* zp = now + p + h;
            double* pp = before + p + h;
            if constexpr (I != Isa::kBaseline) {
                const V zNew =
                    simd::Unlimited(two, Load<V>(zp), Load<V>(pp), Load<V>(inv + p + h), force);
                widest.see(zNew);
                Store(pp, zNew);
            } else {
                Store(pp, Integrate<I>(Load<V>(zp), Load<V>(pp), Load<V>(inv + p + h), force, num));
            }
        }
    // As in a chain, the limits come last where one may be needed.
    if constexpr (I != Isa::kBaseline)
        if (widest.mayBeBeyond())
            for (int p = first; p < end; p += kW)
                Store(before + p, simd::Limited<I>(Load<V>(before + p), simd::Splat<V>(num.limit)));
}

// The tiny plan's step compiled for each path (defined below).
void StepTinyBaseline(EngineKernel& k, double fs);
#if KYMATA_SIMD_DISPATCH
KYMATA_TARGET_AVX2 void StepTinyAvx2(EngineKernel& k, double fs);
KYMATA_TARGET_AVX512 void StepTinyAvx512(EngineKernel& k, double fs);
#endif

// The step compiled for each path.
template <class Curves> void StepBaseline(EngineKernel& k, const Curves& curves, double fs) {
    k.stepOn<Isa::kBaseline>(curves, fs);
}

#if KYMATA_SIMD_DISPATCH
template <class Curves>
KYMATA_TARGET_AVX2 void StepAvx2(EngineKernel& k, const Curves& curves, double fs) {
    k.stepOn<Isa::kAvx2>(curves, fs);
}

template <class Curves>
KYMATA_TARGET_AVX512 void StepAvx512(EngineKernel& k, const Curves& curves, double fs) {
    k.stepOn<Isa::kAvx512>(curves, fs);
}
#endif

} // namespace engine_kernel

template <class Curves> inline void EngineKernel::step(const Curves& curves, double fs) {
    // The tiny plan in a function of its own, whose entry costs little.
    if (tiny_) {
#if KYMATA_SIMD_DISPATCH
        if (path_ == SimdPath::kAvx512) return engine_kernel::StepTinyAvx512(*this, fs);
        if (path_ == SimdPath::kAvx2) return engine_kernel::StepTinyAvx2(*this, fs);
#endif
        return engine_kernel::StepTinyBaseline(*this, fs);
    }
#if KYMATA_SIMD_DISPATCH
    if (path_ == SimdPath::kAvx512) return engine_kernel::StepAvx512(*this, curves, fs);
    if (path_ == SimdPath::kAvx2) return engine_kernel::StepAvx2(*this, curves, fs);
#endif
    engine_kernel::StepBaseline(*this, curves, fs);
}

namespace engine_kernel {

KYMATA_SIMD_INLINE simd::V8 Bits(const simd::V8& v, const simd::V8i& mask) {
    return reinterpret_cast<simd::V8>(reinterpret_cast<simd::V8i>(v) & mask);
}

} // namespace engine_kernel

template <simd::Isa I, int MassRegs, int LinkRegs>
KYMATA_SIMD_INLINE void EngineKernel::stepTiny(double fs) {
    using namespace engine_kernel;
    using simd::V8;
    using simd::V8i;
    Tiny& t = tinyTables_[0];
    double* now = z_[now_].data();
    double* before = z_[1 - now_].data();
    // Every register a value of its own, so that none goes through the stack.
    V8 z0 = Load<V8>(now), z1 = MassRegs == 2 ? Load<V8>(now + 8) : z0;
    if (inputCount_ > 0) {
        // The inputs replace displacements, which the next step reads as the
        // earlier ones.
        const V8i lane = {0, 1, 2, 3, 4, 5, 6, 7};
        for (int q = 0; q < inputCount_; ++q) {
            const V8 in = simd::Splat<V8>(inputs_[q].z);
            z0 = simd::Select(lane == inputs_[q].row, in, z0);
            if constexpr (MassRegs == 2) z1 = simd::Select(lane + 8 == inputs_[q].row, in, z1);
        }
        Store(now, z0);
        if constexpr (MassRegs == 2) Store(now + 8, z1);
        inputCount_ = 0;
    }
    const V8 zero = simd::Splat<V8>(0.0);
    auto linkForces = [&](int o, bool curves) KYMATA_SIMD_INLINE_LAMBDA {
        const V8 za = simd::Permute(z0, z1, Load<V8i>(t.a + o));
        const V8 zb = simd::Permute(z0, z1, Load<V8i>(t.b + o));
        const V8 dz = za - zb;
        const V8 dzp = Load<V8>(t.dzPrev + o);
        Store(t.dzPrev + o, dz);
        const V8 zRate = Load<V8>(t.zRate + o);
        V8 force = Load<V8>(t.negK + o) * dz + zRate * dzp;
        // Apart, a hammer adds nothing.
        force = simd::Select(Load<V8i>(t.hammer + o) & (za > zb), zero, force);
        if (curves) {
            // Bow's curve over the relative velocity, Gum's over the
            // elongation, in one scan: the first point from 1 on at or
            // beyond the argument (point 8 at the latest).
            const V8i bow = Load<V8i>(t.bow + o);
            const V8 motion = dz - dzp;
            const V8 arg = simd::Select(bow, simd::Splat<V8>(fs) * motion, dz);
            // Each segment's interpolation at once, then the first point
            // reached picked in a tree of selections (from registers: a
            // chain of loads under masks would wait for each other).
            V8 at[9];
            V8i reached[9];
            for (int p = 1; p <= 8; ++p) {
                at[p] = Load<V8>(t.y[p - 1] + o) +
                        Load<V8>(t.slope[p] + o) * (arg - Load<V8>(t.x[p - 1] + o));
                if (p < 8) reached[p] = Load<V8>(t.x[p] + o) >= arg;
            }
            const V8i r12 = reached[1] | reached[2], r56 = reached[5] | reached[6];
            const V8 s12 = simd::Select(reached[1], at[1], at[2]);
            const V8 s34 = simd::Select(reached[3], at[3], at[4]);
            const V8 s56 = simd::Select(reached[5], at[5], at[6]);
            const V8 s78 = simd::Select(reached[7], at[7], at[8]);
            const V8 s1234 = simd::Select(r12, s12, s34);
            const V8 s5678 = simd::Select(r56, s56, s78);
            V8 c = simd::Select(r12 | reached[3] | reached[4], s1234, s5678);
            c = simd::Select(arg >= Load<V8>(t.high + o), Load<V8>(t.highValue + o), c);
            c = simd::Select(arg > Load<V8>(t.low + o), c, Load<V8>(t.lowValue + o));
            const V8 bowForce = -motion * c;
            const V8 gumForce = -(c + zRate) * dz + zRate * dzp;
            force =
                simd::Select(Load<V8i>(t.curve + o), simd::Select(bow, bowForce, gumForce), force);
        }
        return Bits(force, Load<V8i>(t.keep + o));
    };
    const V8 f0 = linkForces(0, t.curves[0]);
    const V8 f1 = LinkRegs == 2 ? linkForces(8, t.curves[1]) : f0;
    const Numbers num = {two_, limit_};
    const double* inv = inv_.data();
    auto integrate = [&](int o, const V8& z, int degree) KYMATA_SIMD_INLINE_LAMBDA {
        // Each mass sums its link ends in link order from 0, as the plain
        // loop does (a missing end adds 0, which changes no such sum).
        V8 sum = zero;
        for (int k = 0; k < degree; ++k)
            sum += reinterpret_cast<V8>(
                reinterpret_cast<V8i>(simd::Permute(f0, f1, Load<V8i>(t.end[k] + o))) ^
                Load<V8i>(t.sign[k] + o));
        Store(before + o, Integrate<I>(z, Load<V8>(before + o), Load<V8>(inv + o), sum, num));
        Store(t.force + o, sum);
    };
    integrate(0, z0, t.degree[0]);
    if constexpr (MassRegs == 2) integrate(8, z1, t.degree[1]);
    now_ = 1 - now_;
}

template <simd::Isa I> KYMATA_SIMD_INLINE void EngineKernel::stepTinyOn(double fs) {
    if (stale_) refreshElongations();
    const Tiny& t = tinyTables_[0];
    if (t.massRegs == 1) {
        if (t.linkRegs == 1)
            stepTiny<I, 1, 1>(fs);
        else
            stepTiny<I, 1, 2>(fs);
    } else {
        if (t.linkRegs == 1)
            stepTiny<I, 2, 1>(fs);
        else
            stepTiny<I, 2, 2>(fs);
    }
}

template <simd::Isa I, class Curves>
KYMATA_SIMD_INLINE void EngineKernel::stepOn(const Curves& curves, double fs) {
    using namespace engine_kernel;
    if (stale_) refreshElongations();
    double* now = z_[now_].data();
    double* before = z_[1 - now_].data();
    const double* inv = inv_.data();
    char* slotBytes = reinterpret_cast<char*>(slots_.data());
    const char* zNow = reinterpret_cast<const char*>(now);
    const LinkEnds* ends = ends_.data();
    const double* negK = negK_.data();
    const double* zRate = zRate_.data();
    double* dzPrev = dzPrev_.data();
    const Numbers num = {two_, limit_};
    // The bounds and tables as locals: the stores into the slots, as bytes,
    // could otherwise alias every member.
    const int hammerStart = hammerStart_, bowStart = bowStart_, gumStart = gumStart_,
              chainStart = chainStart_;
    const std::int32_t* curveOf = curves_.data();
    double* linkForce = linkForce_.data();
    const double* forces = slots_.data();
    const Chain* const chainsBegin = chains_.data();
    const Chain* const chainsEnd = chainsBegin + chains_.size();
    const MassRun* const runsBegin = runs_.data();
    const MassRun* const runsEnd = runsBegin + runs_.size();
    const bool gatherSlots = rowCount_ < kWideRows;

    // The inputs, each as a store of the whole register that the step loads
    // it with.
    for (int k = 0; k < inputCount_; ++k) {
        using V = Wide<I>;
        constexpr std::size_t kW = simd::kWidth<V>;
        const std::size_t row = static_cast<std::size_t>(inputs_[k].row);
        double* group = now + (row & ~(kW - 1));
        V v = Load<V>(group);
        v[row & (kW - 1)] = inputs_[k].z;
        Store(group, v);
    }
    inputCount_ = 0;
    for (int p = 0; p < hammerStart; p += 4)
        SpringForces<false>(p, ends, zNow, slotBytes, negK, zRate, dzPrev);
    for (int p = hammerStart; p < bowStart; p += 4)
        SpringForces<true>(p, ends, zNow, slotBytes, negK, zRate, dzPrev);
    // Bow: friction over the relative velocity; stiffness and damping do not act.
    for (int p = bowStart; p < gumStart; ++p) {
        const LinkEnds& e = ends[p];
        const double dz = At(zNow, Low(e.rows)) - At(zNow, High(e.rows));
        const double motion = dz - dzPrev[p];
        dzPrev[p] = dz;
        const double f = -motion * curves.bow(curveOf[p], fs * motion);
        Put(slotBytes, Low(e.slotPair), f);
        Put(slotBytes, High(e.slotPair), -f);
    }
    // Gum: the curve's stiffness at the elongation replaces the link's.
    for (int p = gumStart; p < chainStart; ++p) {
        const LinkEnds& e = ends[p];
        const double dz = At(zNow, Low(e.rows)) - At(zNow, High(e.rows));
        const double dzp = dzPrev[p];
        dzPrev[p] = dz;
        const double c = curves.gum(curveOf[p], dz);
        const double f = -(c + zRate[p]) * dz + zRate[p] * dzp;
        Put(slotBytes, Low(e.slotPair), f);
        Put(slotBytes, High(e.slotPair), -f);
    }
    for (const Chain* chain = chainsBegin; chain != chainsEnd; ++chain) {
        const Chain& c = *chain;
        if (c.reversed) {
            if (c.energy)
                ChainStep<I, true, true>(c, now, before, inv, slotBytes, negK, zRate, linkForce,
                                         num);
            else
                ChainStep<I, false, true>(c, now, before, inv, slotBytes, negK, zRate, linkForce,
                                          num);
        } else {
            if (c.energy)
                ChainStep<I, true, false>(c, now, before, inv, slotBytes, negK, zRate, linkForce,
                                          num);
            else
                ChainStep<I, false, false>(c, now, before, inv, slotBytes, negK, zRate, linkForce,
                                           num);
        }
    }
    for (const MassRun* run = runsBegin; run != runsEnd; ++run)
        simd::WithDegree(run->degree, [&](auto d) KYMATA_SIMD_INLINE_LAMBDA {
            if (gatherSlots)
                IntegrateRun<I, decltype(d)::value, true>(*run, now, before, inv, forces, num);
            else
                IntegrateRun<I, decltype(d)::value, false>(*run, now, before, inv, forces, num);
        });
    now_ = 1 - now_;
}

namespace engine_kernel {

// The tiny plan's step compiled for each path.
inline void StepTinyBaseline(EngineKernel& k, double fs) {
    k.stepTinyOn<Isa::kBaseline>(fs);
}

#if KYMATA_SIMD_DISPATCH
KYMATA_TARGET_AVX2 inline void StepTinyAvx2(EngineKernel& k, double fs) {
    k.stepTinyOn<Isa::kAvx2>(fs);
}

KYMATA_TARGET_AVX512 inline void StepTinyAvx512(EngineKernel& k, double fs) {
    k.stepTinyOn<Isa::kAvx512>(fs);
}
#endif

} // namespace engine_kernel

} // namespace kymata
