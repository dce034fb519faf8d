// SPDX-License-Identifier: GPL-3.0-or-later
// The peer row: the 10-mass string stepped by the engine and by the C++ that
// faust generates from the same string written with Faust's mass-interaction
// library (bench/faust/string10.dsp), alternated in blocks within one
// benchmark so that both see the same load of the machine.
#include "core/engine/engine_arrays.h"

#include "tests/support/test_models.h"

#include <benchmark/benchmark.h>

#if KYMATA_FAUST_PEER
#include "faust_string10.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using namespace kymata;

constexpr int kFs = 22050;
constexpr int kBlock = 256;

void PeerString10(benchmark::State& state) {
    Model model;
    SettingsBlock settings;
    testing::BenchString(10, model, settings);
    settings.setMarkerIndices({0, 0, 3, 8, 0, 0});
    auto arrays = EngineArrays::allocate();
    if (arrays->loadModel(kFs, model, settings) != LoadResult::kOk) {
        state.SkipWithError("model refused");
        return;
    }
    FaustString10 faust;
    faust.init(kFs);
    double left[kBlock], right[kBlock], faustLeft[kBlock], faustRight[kBlock];
    double* outputs[2] = {faustLeft, faustRight};
    // How far apart the two strings' first block lies: the library outputs a
    // position before its step (hence the one sample), and its masses feel
    // the forces of the sample before (its loop delays them), so the two
    // drift apart; they do the same work a sample.
    double difference = 0.0, largest = 0.0;
    std::vector<double> kymataTimes, faustTimes;
    using Clock = std::chrono::steady_clock;
    bool first = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int n = 0; n < kBlock; ++n)
            arrays->advance(0.0, 0.0, left[n], right[n]);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        const auto t1 = Clock::now();
        faust.compute(kBlock, nullptr, outputs);
        benchmark::DoNotOptimize(faustLeft);
        benchmark::DoNotOptimize(faustRight);
        const auto t2 = Clock::now();
        kymataTimes.push_back(std::chrono::duration<double>(t1 - t0).count() / kBlock);
        faustTimes.push_back(std::chrono::duration<double>(t2 - t1).count() / kBlock);
        if (first) {
            for (int n = 0; n < kBlock; ++n) {
                difference = std::max({difference, std::fabs(left[n] - faustLeft[n]),
                                       std::fabs(right[n] - faustRight[n])});
                largest = std::max({largest, std::fabs(left[n]), std::fabs(right[n])});
            }
            first = false;
        }
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double kymata = median(kymataTimes), peer = median(faustTimes);
    state.counters["kymata_ns"] = kymata * 1e9;
    state.counters["faust_ns"] = peer * 1e9;
    state.counters["faust_over_kymata"] = peer / kymata;
    state.counters["relative_difference"] = largest > 0.0 ? difference / largest : 0.0;
}

BENCHMARK(PeerString10)->Name("Peer/string-10/faust-mi");

} // namespace
#endif
