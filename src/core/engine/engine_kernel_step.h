// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The body of EngineKernel::Step, included by the two steppers (the engine's
// and the emulated board's), each of which instantiates it inside a function
// marked KYMATA_ENGINE_CLONES so that every clone inlines its own copy.
#include "core/engine/engine_kernel.h"

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The helpers take and return vectors, which the two clones pass in different
// registers: always inlined, none of them is ever called across that line
// (not even in an unoptimised build). -Wpsabi warns of exactly that passing,
// and late, at the end of the including file: so this header, which only the
// two steppers include, turns it off for them.
#define KYMATA_KERNEL_INLINE __attribute__((always_inline)) inline
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace kymata {

namespace engine_kernel {

// Two doubles handled as one register: the displacement pair of a mass, the
// coefficients of a link, two masses' sums. Plain IEEE arithmetic lane by
// lane, so the results are those of the scalar operations.
typedef double V2 __attribute__((vector_size(16)));
typedef long long V2i __attribute__((vector_size(16)));

KYMATA_KERNEL_INLINE V2 Load2(const void* p) {
    V2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

KYMATA_KERNEL_INLINE void Store2(void* p, V2 v) {
    std::memcpy(p, &v, sizeof v);
}

typedef double V4 __attribute__((vector_size(32)));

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

constexpr double kLimit = 1.0e7;

// The contribution of a link that exerts no force: -0.0 leaves every sum
// exactly as it was (also the sign of a zero sum), as if nothing were added.
constexpr double kNoForce = -0.0;

[[maybe_unused]] KYMATA_KERNEL_INLINE V2 Select(V2i mask, V2 yes, V2 no) {
    return reinterpret_cast<V2>((mask & reinterpret_cast<V2i>(yes)) |
                                (~mask & reinterpret_cast<V2i>(no)));
}

// zNew = 2 z - zPrev + invMassDt2 * force, above 1.0e7 set to 1.0e7, below
// -1.0e7 or not a number set to -1.0e7; two masses at once.
KYMATA_KERNEL_INLINE V2 Integrate(V2 z, V2 zPrev, V2 inv, V2 force) {
    const V2 limit = {kLimit, kLimit};
    const V2 zNew = V2{2.0, 2.0} * z - zPrev + inv * force;
#if defined(__SSE2__)
    // minpd(a, b) is a < b ? a : b and maxpd(a, b) is a > b ? a : b: exactly
    // the two limits, not-a-number included.
    return _mm_max_pd(_mm_min_pd(limit, zNew), -limit);
#else
    const V2 upper = Select(limit < zNew, limit, zNew);
    return Select(upper > -limit, upper, -limit);
#endif
}

typedef long long V4i __attribute__((vector_size(32)));

KYMATA_KERNEL_INLINE V4 Load4(const void* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

KYMATA_KERNEL_INLINE void Store4(void* p, V4 v) {
    std::memcpy(p, &v, sizeof v);
}

// Integrate for four masses. The limits as the compare-and-select forms that
// minpd and maxpd compute (not-a-number included).
KYMATA_KERNEL_INLINE V4 Integrate4(V4 z, V4 zPrev, V4 inv, V4 force) {
    const V4 limit = {kLimit, kLimit, kLimit, kLimit};
    const V4 zNew = V4{2.0, 2.0, 2.0, 2.0} * z - zPrev + inv * force;
    const V4 upper = limit < zNew ? limit : zNew;
    return upper > -limit ? upper : -limit;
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
template <int Degree, class Ends>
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
        const V4 zNew = Integrate4(z, zPrev, __builtin_shufflevector(i, i, 0, 2, 1, 3), acc);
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
        const V2 zNew = Integrate(z, V2{a[1], b[1]}, Load2(inv + p), acc);
        Store2(state + 2 * p, V2{zNew[0], z[0]});
        Store2(state + 2 * p + 2, V2{zNew[1], z[1]});
    }
    if (p < end) {
        double acc = 0.0;
        for (int k = 0; k < n; ++k)
            acc += e[k];
        const V2 a = Load2(state + 2 * p);
        const V2 zNew = Integrate(V2{a[0], a[0]}, V2{a[1], a[1]}, V2{inv[p], inv[p]}, V2{acc, acc});
        Store2(state + 2 * p, V2{zNew[0], a[0]});
    }
}

template <class Ends>
KYMATA_KERNEL_INLINE void IntegrateAnyRun(int degree, int first, int end, Ends e, const double* inv,
                                          double* state) {
    switch (degree) {
    case 0:
        IntegrateRun<0>(0, first, end, e, inv, state);
        break;
    case 1:
        IntegrateRun<1>(1, first, end, e, inv, state);
        break;
    case 2:
        IntegrateRun<2>(2, first, end, e, inv, state);
        break;
    case 3:
        IntegrateRun<3>(3, first, end, e, inv, state);
        break;
    case 4:
        IntegrateRun<4>(4, first, end, e, inv, state);
        break;
    default:
        IntegrateRun<-1>(degree, first, end, e, inv, state);
        break;
    }
}

} // namespace engine_kernel

template <class Curves>
KYMATA_KERNEL_INLINE void EngineKernel::Step(const Curves& curves, double fs) {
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
        Store2(out, Select(apart, V2{kNoForce, kNoForce}, V2{f, -f}));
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
            IntegrateAnyRun(r.degree, r.first, r.end, ConsecutiveEnds{forces + ends_[r.endBase]},
                            inv, state);
        else
            IntegrateAnyRun(r.degree, r.first, r.end, IndexedEnds{ends_.data() + r.endBase, forces},
                            inv, state);
    }
}

} // namespace kymata
