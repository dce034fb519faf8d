// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The vector toolbox of the two step kernels (the engine's and the voice
// lanes'), and the one way both choose, at run time, the instruction set
// their step is compiled for.
//
// Every kernel is written once as a template on an Isa and compiled for each
// path inside a function marked KYMATA_TARGET_AVX2 or KYMATA_TARGET_AVX512;
// the helpers here are always inlined into it, so no vector ever crosses a
// call between code of two targets. Every path performs the same IEEE
// operations in the same order (contraction into fused multiply-adds is off),
// so every path gives the same bits.
//
// Only the kernels' sources include this header: it turns -Wpsabi off for
// them (the warning is about exactly that cross-target passing, which the
// always-inlined helpers never do).
#include "core/engine/simd_path.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The other paths are compiled with GCC on x86-64 unless KYMATA_SIMD_BASELINE
// (the CMake option of that name) asks for the baseline alone. Clang (the
// fuzzing build) takes the baseline only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__APPLE__) &&      \
    !defined(KYMATA_SIMD_BASELINE)
#define KYMATA_SIMD_DISPATCH 1
#define KYMATA_TARGET_AVX2 __attribute__((target("arch=x86-64-v3")))
#define KYMATA_TARGET_AVX512 __attribute__((target("arch=x86-64-v4")))
#else
#define KYMATA_SIMD_DISPATCH 0
#endif

#define KYMATA_SIMD_INLINE __attribute__((always_inline)) inline
#define KYMATA_SIMD_INLINE_LAMBDA __attribute__((always_inline))
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace kymata {

namespace simd {

typedef double V2 __attribute__((vector_size(16)));
typedef double V4 __attribute__((vector_size(32)));
typedef double V8 __attribute__((vector_size(64)));
typedef long long V2i __attribute__((vector_size(16)));
typedef long long V4i __attribute__((vector_size(32)));
typedef long long V8i __attribute__((vector_size(64)));

// The limit of a displacement, metres.
constexpr double kLimit = 1.0e7;
// The contribution of a link that exerts no force: adding -0.0 leaves every
// sum exactly as it was (the sign of a zero sum too), as skipping it would.
constexpr double kNoForce = -0.0;

template <class V> constexpr int kWidth = sizeof(V) / sizeof(double);

template <class V> KYMATA_SIMD_INLINE V Load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V> KYMATA_SIMD_INLINE void Store(void* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// x in every lane, as one broadcast (GCC 12 makes a broadcast per lane of
// a vector built from its lanes, AVX-512's masked, one after the other).
template <class V, class T = double> KYMATA_SIMD_INLINE V Splat(T x) {
    using E = std::remove_cvref_t<decltype(V{}[0])>;
    const V v = {static_cast<E>(x)};
    if constexpr (sizeof(V) == 2 * sizeof(E))
        return __builtin_shufflevector(v, v, 0, 0);
    else if constexpr (sizeof(V) == 4 * sizeof(E))
        return __builtin_shufflevector(v, v, 0, 0, 0, 0);
    else
        return __builtin_shufflevector(v, v, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Lane idx[q] of the lanes of a followed by those of b, lane by lane (one
// permutation of two registers with AVX-512; Clang, which takes the baseline
// only, has no such builtin).
template <class V, class Vi> KYMATA_SIMD_INLINE V Permute(const V& a, const V& b, const Vi& idx) {
#if defined(__clang__)
    V r;
    for (int q = 0; q < kWidth<V>; ++q) {
        const long long i = idx[q];
        r[q] = i < kWidth<V> ? a[i] : b[i - kWidth<V>];
    }
    return r;
#else
    return __builtin_shuffle(a, b, idx);
#endif
}

// mask ? yes : no lane by lane, in integer operations.
template <class V, class M> KYMATA_SIMD_INLINE V Select(const M& mask, const V& yes, const V& no) {
    return reinterpret_cast<V>((mask & reinterpret_cast<M>(yes)) |
                               (~mask & reinterpret_cast<M>(no)));
}

// Above limit set to limit, below -limit or not a number set to -limit (the
// same limit in every lane):
// minpd's (limit < z ? limit : z), then maxpd's (upper > -limit ? upper :
// -limit). The baseline spells them as SSE2's minpd and maxpd two doubles at
// a time (GCC would otherwise select one double at a time); the wider paths
// as the compare-and-select forms, which they compile to the same.
template <Isa I, class V> KYMATA_SIMD_INLINE V Limited(const V& z, const V& limit) {
#if defined(__SSE2__)
    if constexpr (I == Isa::kBaseline) {
        if constexpr (kWidth<V> == 2) {
            return V(_mm_max_pd(_mm_min_pd(limit, z), -limit));
        } else if constexpr (kWidth<V> == 4) {
            const V2 l = {limit[0], limit[0]};
            const V2 low = Limited<I>(V2(__builtin_shufflevector(z, z, 0, 1)), l);
            const V2 high = Limited<I>(V2(__builtin_shufflevector(z, z, 2, 3)), l);
            return __builtin_shufflevector(low, high, 0, 1, 2, 3);
        } else {
            const V4 l = {limit[0], limit[0], limit[0], limit[0]};
            const V4 low = Limited<I>(V4(__builtin_shufflevector(z, z, 0, 1, 2, 3)), l);
            const V4 high = Limited<I>(V4(__builtin_shufflevector(z, z, 4, 5, 6, 7)), l);
            return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
        }
    }
#endif
    const V upper = limit < z ? limit : z;
    return upper > -limit ? upper : -limit;
}

// zNew = 2 z - zPrev + invMassDt2 * force, not yet limited.
template <class V>
KYMATA_SIMD_INLINE V Unlimited(const V& two, const V& z, const V& zPrev, const V& inv,
                               const V& force) {
    return two * z - zPrev + inv * force;
}

// The largest magnitude of the displacements seen, to limit them only when
// one may lie beyond the limits: the upper halves of the magnitudes' bits,
// the largest of each so far, with 32-bit integer operations (which run
// beside the adders a step keeps busy). The upper half of any displacement
// the limits change (not a number too) is at least that of 1.0e7, whose lower
// half is 0. For the paths from AVX2 on (the baseline has no such registers).
typedef unsigned V8u __attribute__((vector_size(32)));
typedef unsigned V16u __attribute__((vector_size(64)));

template <class V = V4> struct Widest {
    using Vu = std::conditional_t<sizeof(V) == 32, V8u, V16u>;
    using Vi = std::conditional_t<sizeof(V) == 32, V4i, V8i>;
    Vu upper = {};

    KYMATA_SIMD_INLINE void see(const V& z) {
        const Vu magnitude =
            reinterpret_cast<Vu>(reinterpret_cast<Vi>(z) & Splat<Vi>(0x7FFF'FFFF'FFFF'FFFF));
        upper = upper > magnitude ? upper : magnitude;
    }

    KYMATA_SIMD_INLINE bool mayBeBeyond() const {
        constexpr unsigned kLimitUpper = 0x4163'12D0; // 1.0e7 is 0x416312D0'00000000
        static_assert(std::endian::native == std::endian::little);
        bool beyond = false;
        for (int k = 1; k < 2 * kWidth<V>; k += 2)
            beyond = beyond || upper[k] >= kLimitUpper;
        return beyond;
    }
};

// Calls f with std::integral_constant<int, D> for the common small degrees
// 0 .. 4 (so that sums over them unroll), with D = -1 for any other.
template <class F> KYMATA_SIMD_INLINE void WithDegree(int degree, F&& f) {
    switch (degree) {
    case 0:
        f(std::integral_constant<int, 0>{});
        break;
    case 1:
        f(std::integral_constant<int, 1>{});
        break;
    case 2:
        f(std::integral_constant<int, 2>{});
        break;
    case 3:
        f(std::integral_constant<int, 3>{});
        break;
    case 4:
        f(std::integral_constant<int, 4>{});
        break;
    default:
        f(std::integral_constant<int, -1>{});
        break;
    }
}

} // namespace simd
} // namespace kymata
