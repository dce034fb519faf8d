// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/simd.h"

#include <initializer_list>

namespace kymata {

// Tells which compiled steps can run here and picks among them. SimdPathRuns holds the processor
// test, and both ResolveSimdPath and RunnableSimdPaths go through it, so the choice and the list
// agree.
bool SimdPathRuns(SimdPath path) {
    switch (path) {
    case SimdPath::kFastest:
    case SimdPath::kBaseline:
        return true;
#if KYMATA_SIMD_DISPATCH
    case SimdPath::kAvx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("x86-64-v3");
    case SimdPath::kAvx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("x86-64-v4");
#else
    case SimdPath::kAvx2:
    case SimdPath::kAvx512:
        return false;
#endif
    }
    return false;
}

SimdPath ResolveSimdPath(SimdPath path) {
    if (path == SimdPath::kFastest || path == SimdPath::kAvx512) {
        if (SimdPathRuns(SimdPath::kAvx512)) return SimdPath::kAvx512;
        // Falls to the next test: with x86-64-v3 but not v4, a request for kAvx512 ends as kAvx2.
        path = SimdPath::kAvx2;
    }
    if (path == SimdPath::kAvx2 && SimdPathRuns(SimdPath::kAvx2)) return SimdPath::kAvx2;
    return SimdPath::kBaseline;
}

// Returns how many entries it filled from the front; those past the count stay unwritten, as
// paths[2] does when two run.
int RunnableSimdPaths(SimdPath (&paths)[3]) {
    int n = 0;
    for (SimdPath p : {SimdPath::kBaseline, SimdPath::kAvx2, SimdPath::kAvx512})
        if (SimdPathRuns(p)) paths[n++] = p;
    return n;
}

const char* SimdPathName(SimdPath path) {
    switch (path) {
    case SimdPath::kFastest:
        return "fastest";
    case SimdPath::kBaseline:
        return "baseline";
    case SimdPath::kAvx2:
        return "AVX2";
    case SimdPath::kAvx512:
        return "AVX-512";
    }
    return "?";
}

} // namespace kymata
