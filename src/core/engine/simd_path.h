// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The paths a step kernel is compiled for (see simd.h), as the kernels' users
// name them.
#include <cstdint>

namespace kymata {

// Which compiled step runs: the fastest one the processor runs, or a named
// one (to compare them; a path the processor cannot run is never chosen).
enum class SimdPath : std::uint8_t { kFastest, kBaseline, kAvx2, kAvx512 };

// Whether this build and this processor run path (kFastest and kBaseline always).
bool SimdPathRuns(SimdPath path);
// path itself where it runs, else the fastest one that runs below it.
SimdPath ResolveSimdPath(SimdPath path);
// Every named path this build and processor run, baseline first.
int RunnableSimdPaths(SimdPath (&paths)[3]);
const char* SimdPathName(SimdPath path);

namespace simd {
// The instruction set a kernel is compiled for.
enum class Isa { kBaseline, kAvx2, kAvx512 };
} // namespace simd

} // namespace kymata
