// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The body of EngineKernel::Step, included by the two steppers (the engine's
// and the emulated board's), each of which instantiates it for its curves.
#include "core/engine/engine_kernel.h"
#include "core/engine/simd.h"

#include <type_traits>

#define KYMATA_KERNEL_INLINE KYMATA_SIMD_INLINE

namespace kymata {

namespace engine_kernel {

using simd::Isa;
using simd::Load;
using simd::Store;
using simd::V2;
using simd::V2i;
using simd::V4;
using simd::V4i;

KYMATA_KERNEL_INLINE V2 Load2(const void* p) {
    return Load<V2>(p);
}

KYMATA_KERNEL_INLINE void Store2(void* p, V2 v) {
    Store(p, v);
}

KYMATA_KERNEL_INLINE V4 Load4(const void* p) {
    return Load<V4>(p);
}

KYMATA_KERNEL_INLINE void Store4(void* p, V4 v) {
    Store(p, v);
}

KYMATA_KERNEL_INLINE std::uint32_t Low(std::uint64_t w) {
    return static_cast<std::uint32_t>(w);
}

KYMATA_KERNEL_INLINE std::uint32_t High(std::uint64_t w) {
    return static_cast<std::uint32_t>(w >> 32);
}

// The difference of the displacement pairs of a link's two masses: (dz, dzp).
KYMATA_KERNEL_INLINE V2 PairDifference(const char* state, std::uint64_t masses) {
    return Load2(state + Low(masses)) - Load2(state + High(masses));
}

// zNew = 2 z - zPrev + invMassDt2 * force, above 1.0e7 set to 1.0e7, below
// -1.0e7 or not a number set to -1.0e7; two or four masses at once.
template <Isa I, class V> KYMATA_KERNEL_INLINE V Integrate(V z, V zPrev, V inv, V force) {
    return simd::Limited<I>(simd::Unlimited(simd::Splat<V>(2.0), z, zPrev, inv, force),
                            simd::Splat<V>(simd::kLimit));
}

KYMATA_KERNEL_INLINE V4 Concat(V2 low, V2 high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
}

// (F0, -F0, F1, -F1) of two springs from their (dz, dzp) pairs d and their
// (-kTotal, zRate) pairs k: each lane pair of d * k summed in both orders,
// which are the same sum, then the second of each negated.
KYMATA_KERNEL_INLINE V4 SpringForces(V4 d, V4 k) {
    const V4 m = d * k;
    const V4 f = m + __builtin_shufflevector(m, m, 1, 0, 3, 2);
    const V4 nf = -f;
    return __builtin_shufflevector(f, nf, 0, 5, 2, 7);
}

// The force entries a run of masses sums: through the run's part of ends, or,
// when those are consecutive entries, straight from the first of them.
struct IndexedEnds {
    const std::int32_t* ends;
    const double* forces;
    double operator[](int k) const { return forces[ends[k]]; }
    void Skip(int k) { ends += k; }
};

struct ConsecutiveEnds {
    const double* forces;
    double operator[](int k) const { return forces[k]; }
    void Skip(int k) { forces += k; }
};

// The force sums of rows p, p + 2, p + 1, p + 3 (n entries each, in link
// order), in the order Integrate4 takes them.
template <int Degree, class Ends> KYMATA_KERNEL_INLINE V4 Sum4(int n, const Ends& e) {
    V4 acc = {0.0, 0.0, 0.0, 0.0};
    if constexpr (std::is_same_v<Ends, ConsecutiveEnds> && Degree == 1) {
        const V4 f = Load4(e.forces);
        acc += __builtin_shufflevector(f, f, 0, 2, 1, 3);
    } else if constexpr (std::is_same_v<Ends, ConsecutiveEnds> && Degree == 2) {
        const V4 f0 = Load4(e.forces);
        const V4 f1 = Load4(e.forces + 4);
        acc += __builtin_shufflevector(f0, f1, 0, 4, 2, 6);
        acc += __builtin_shufflevector(f0, f1, 1, 5, 3, 7);
    } else {
        for (int k = 0; k < n; ++k)
            acc += V4{e[k], e[2 * n + k], e[n + k], e[3 * n + k]};
    }
    return acc;
}

// Sums the force entries of the masses of one run and integrates them, four
// rows at a time, then two, then one. Degree is a template argument for the
// common small degrees so that the sums unroll; -1 reads it from degree.
template <Isa I, int Degree, class Ends>
KYMATA_KERNEL_INLINE void IntegrateRun(int degree, int first, int end, Ends e, const double* inv,
                                       double* state) {
    const int n = Degree >= 0 ? Degree : degree;
    int p = first;
    // The two state registers of four rows unpack into z and zPrev in the
    // order p, p + 2, p + 1, p + 3, and pack back the same way.
    for (; p + 3 < end; p += 4, e.Skip(4 * n)) {
        const V4 acc = Sum4<Degree>(n, e);
        const V4 s0 = Load4(state + 2 * p);
        const V4 s1 = Load4(state + 2 * p + 4);
        const V4 z = __builtin_shufflevector(s0, s1, 0, 4, 2, 6);
        const V4 zPrev = __builtin_shufflevector(s0, s1, 1, 5, 3, 7);
        const V4 i = Load4(inv + p);
        const V4 zNew = Integrate<I>(z, zPrev, __builtin_shufflevector(i, i, 0, 2, 1, 3), acc);
        Store4(state + 2 * p, __builtin_shufflevector(zNew, z, 0, 4, 2, 6));
        Store4(state + 2 * p + 4, __builtin_shufflevector(zNew, z, 1, 5, 3, 7));
    }
    for (; p + 1 < end; p += 2, e.Skip(2 * n)) {
        V2 acc = {0.0, 0.0};
        for (int k = 0; k < n; ++k)
            acc += V2{e[k], e[n + k]};
        const V2 a = Load2(state + 2 * p);
        const V2 b = Load2(state + 2 * p + 2);
        const V2 z = {a[0], b[0]};
        const V2 zNew = Integrate<I>(z, V2{a[1], b[1]}, Load2(inv + p), acc);
        Store2(state + 2 * p, V2{zNew[0], z[0]});
        Store2(state + 2 * p + 2, V2{zNew[1], z[1]});
    }
    if (p < end) {
        double acc = 0.0;
        for (int k = 0; k < n; ++k)
            acc += e[k];
        const V2 a = Load2(state + 2 * p);
        const V2 zNew =
            Integrate<I>(V2{a[0], a[0]}, V2{a[1], a[1]}, V2{inv[p], inv[p]}, V2{acc, acc});
        Store2(state + 2 * p, V2{zNew[0], a[0]});
    }
}

template <Isa I, class Ends>
KYMATA_KERNEL_INLINE void IntegrateAnyRun(int degree, int first, int end, Ends e, const double* inv,
                                          double* state) {
    simd::WithDegree(degree, [&](auto d) KYMATA_SIMD_INLINE_LAMBDA {
        IntegrateRun<I, decltype(d)::value>(degree, first, end, e, inv, state);
    });
}

// The step compiled for each path.
template <class Curves> void StepBaseline(EngineKernel& k, const Curves& curves, double fs) {
    k.StepOn<Isa::kBaseline>(curves, fs);
}

#if KYMATA_SIMD_DISPATCH
template <class Curves>
KYMATA_TARGET_AVX2 void StepAvx2(EngineKernel& k, const Curves& curves, double fs) {
    k.StepOn<Isa::kAvx2>(curves, fs);
}

template <class Curves>
KYMATA_TARGET_AVX512 void StepAvx512(EngineKernel& k, const Curves& curves, double fs) {
    k.StepOn<Isa::kAvx512>(curves, fs);
}
#endif

} // namespace engine_kernel

template <class Curves> inline void EngineKernel::Step(const Curves& curves, double fs) {
#if KYMATA_SIMD_DISPATCH
    if (path_ == SimdPath::kAvx512) return engine_kernel::StepAvx512(*this, curves, fs);
    if (path_ == SimdPath::kAvx2) return engine_kernel::StepAvx2(*this, curves, fs);
#endif
    engine_kernel::StepBaseline(*this, curves, fs);
}

template <simd::Isa I, class Curves>
KYMATA_KERNEL_INLINE void EngineKernel::StepOn(const Curves& curves, double fs) {
    using namespace engine_kernel;
    const char* st = reinterpret_cast<const char*>(state_.data());
    double* out = forces_.data();

    // Norm and Energy, two links to a register: F = -kTotal * dz + zRate *
    // dzp, with (dz, dzp) the difference of the two displacement pairs.
    for (const SpringSegment& g : springSegments_) {
        const double* k = springCoefficients_.data() + 2 * g.first;
        const std::uint64_t* masses = springMasses_.data() + g.first;
        double* o = out + 2 * g.first;
        const int count = g.count;
        int t = 0;
        if (g.chain) {
            // The pairs of a and of b of two links lie side by side.
            const char* a = st + Low(masses[0]);
            const char* b = st + High(masses[0]);
            for (; t + 1 < count; t += 2)
                Store4(o + 2 * t,
                       SpringForces(Load4(a + 16 * t) - Load4(b + 16 * t), Load4(k + 2 * t)));
        } else {
            for (; t + 1 < count; t += 2) {
                const std::uint64_t m0 = masses[t], m1 = masses[t + 1];
                const V4 a = Concat(Load2(st + Low(m0)), Load2(st + Low(m1)));
                const V4 b = Concat(Load2(st + High(m0)), Load2(st + High(m1)));
                Store4(o + 2 * t, SpringForces(a - b, Load4(k + 2 * t)));
            }
        }
        if (t < count) {
            const V2 m = PairDifference(st, masses[t]) * Load2(k + 2 * t);
            const double f = m[0] + m[1];
            Store2(o + 2 * t, V2{f, -f});
        }
    }
    out += springMasses_.size() * 2;
    // Hammer: the Norm law while z[a] <= z[b], no force otherwise.
    for (const LinearLink& l : hammers_) {
        const V2 pa = Load2(st + Low(l.masses));
        const V2 pb = Load2(st + High(l.masses));
        const V2 m = (pa - pb) * Load2(&l.negK);
        const double f = m[0] + m[1];
        const V2i apart = V2{pa[0], pa[0]} > V2{pb[0], pb[0]};
        Store2(out, simd::Select(apart, V2{simd::kNoForce, simd::kNoForce}, V2{f, -f}));
        out += 2;
    }
    // Bow: friction over the relative velocity; stiffness and damping do not act.
    for (const CurveLink& l : bows_) {
        const V2 d = PairDifference(st, l.masses);
        const double motion = d[0] - d[1];
        const double f = -motion * curves.Bow(l.curve, fs * motion);
        Store2(out, V2{f, -f});
        out += 2;
    }
    // Gum: the curve's stiffness at the elongation replaces the link's.
    for (const CurveLink& l : gums_) {
        const V2 d = PairDifference(st, l.masses);
        const double c = curves.Gum(l.curve, d[0]);
        const double f = -(c + l.zRate) * d[0] + l.zRate * d[1];
        Store2(out, V2{f, -f});
        out += 2;
    }

    const double* forces = forces_.data();
    const double* inv = invMassDt2_.data();
    auto* state = reinterpret_cast<double*>(state_.data());
    for (const DegreeRun& r : runs_) {
        if (r.consecutive)
            IntegrateAnyRun<I>(r.degree, r.first, r.end, ConsecutiveEnds{forces + ends_[r.endBase]},
                               inv, state);
        else
            IntegrateAnyRun<I>(r.degree, r.first, r.end,
                               IndexedEnds{ends_.data() + r.endBase, forces}, inv, state);
    }
}

} // namespace kymata
