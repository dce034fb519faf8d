// SPDX-License-Identifier: GPL-3.0-or-later
// Samples per second of the engine step (the optimised tables and the plain
// loop they must match) and of whole renders into the working files.
#include "core/engine/engine_arrays.h"
#include "core/engine/simulation.h"

#include "tests/support/reference_engine.h"
#include "tests/support/test_models.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

using namespace kymata;

// A few masses with one link of every type.
void SmallModel(Model& model, SettingsBlock& settings) {
    using testing::MakeLink;
    using testing::MakeMass;
    model.masses.insert(MakeMass(1e300, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 1.0, 0.0));
    model.masses.insert(MakeMass(40.0, -0.5, 0.0));
    model.masses.insert(MakeMass(50.0, 0.2, 0.0));
    model.links.insert(MakeLink(0, 1, kLinkNorm, 0.3, 100.0));
    model.links.insert(MakeLink(1, 2, kLinkHammer, 0.3, 100.0));
    model.links.insert(MakeLink(2, 3, kLinkBow, 0.3, 100.0));
    model.links.insert(MakeLink(3, 0, kLinkGum, 0.3, 100.0));
    model.links.insert(MakeLink(1, 3, kLinkEnergy, 0.01, 1.0));
    settings.setMarkerIndices({0, 0, 2, 3, 0, 0});
}

void TinyModel(Model& model, SettingsBlock& settings) {
    model.masses.insert(testing::MakeMass(30.0, 1.0, 0.1));
    settings.setMarkerIndices({0, 0, 0, 0, 0, 0});
}

// The 300-mass string (302 masses with the fixed ends, 301 links).
void String300(Model& model, SettingsBlock& settings) {
    testing::BenchString(300, model, settings);
}

// A 10-mass string (12 masses with the fixed ends, 11 links): the fixed cost
// of a sample shows.
void String10(Model& model, SettingsBlock& settings) {
    testing::BenchString(10, model, settings);
    settings.setMarkerIndices({0, 0, 3, 8, 0, 0});
}

// This core's peak in double-precision flops a second: twelve independent
// chains of four-double fused multiply-adds (two flops each), as many as the
// two FMA units keep busy over their latency. Measured once, the best of
// nine runs of 0.1 s (on a loaded machine the best is the truest).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("arch=x86-64-v3"))) double FmaFlops(long rounds) {
    __m256d a0 = _mm256_set1_pd(1.0), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0,
            a8 = a0, a9 = a0, a10 = a0, a11 = a0;
    const __m256d m = _mm256_set1_pd(0.9999999), c = _mm256_set1_pd(1e-9);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < rounds; ++i) {
        a0 = _mm256_fmadd_pd(a0, m, c);
        a1 = _mm256_fmadd_pd(a1, m, c);
        a2 = _mm256_fmadd_pd(a2, m, c);
        a3 = _mm256_fmadd_pd(a3, m, c);
        a4 = _mm256_fmadd_pd(a4, m, c);
        a5 = _mm256_fmadd_pd(a5, m, c);
        a6 = _mm256_fmadd_pd(a6, m, c);
        a7 = _mm256_fmadd_pd(a7, m, c);
        a8 = _mm256_fmadd_pd(a8, m, c);
        a9 = _mm256_fmadd_pd(a9, m, c);
        a10 = _mm256_fmadd_pd(a10, m, c);
        a11 = _mm256_fmadd_pd(a11, m, c);
        // Keeps the twelve in registers, each round's as written.
        __asm__ volatile(""
                         : "+x"(a0), "+x"(a1), "+x"(a2), "+x"(a3), "+x"(a4), "+x"(a5), "+x"(a6),
                           "+x"(a7), "+x"(a8), "+x"(a9), "+x"(a10), "+x"(a11));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const __m256d sum = a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11;
    benchmark::DoNotOptimize(sum);
    return static_cast<double>(rounds) * 12.0 * 8.0 / took.count();
}

double PeakFlops() {
    static const double peak = [] {
        if (!SimdPathRuns(SimdPath::kAvx2)) return 0.0;
        const long rounds = static_cast<long>(FmaFlops(1'000'000) * 0.1 / 96.0);
        double best = 0.0;
        for (int k = 0; k < 9; ++k)
            best = std::max(best, FmaFlops(rounds));
        return best;
    }();
    return peak;
}
#else
double PeakFlops() {
    return 0.0;
}
#endif

void Peak(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PeakFlops());
    state.counters["peak_gflops"] = PeakFlops() / 1e9;
}

// The flops of one step of the plain algorithm: 7 a link (two differences,
// two products and their sum, the two accumulations; a curve's evaluation
// not counted), 4 a mass (2 z - zPrev + invMassDt2 force; the limits not
// counted).
double StepFlops(const Model& model) {
    return 7.0 * model.links.count() + 4.0 * model.masses.count();
}

using ModelBuilder = void (*)(Model&, SettingsBlock&);

template <ModelBuilder Build, SimdPath Path = SimdPath::kFastest,
          EngineKernel::TinyPlan Plan = EngineKernel::TinyPlan::kAuto>
void StepOptimised(benchmark::State& state) {
    if (!SimdPathRuns(Path)) {
        state.SkipWithError("the processor does not run this path");
        return;
    }
    Model model;
    SettingsBlock settings;
    Build(model, settings);
    auto arrays = EngineArrays::allocate();
    arrays->setSimdPath(Path);
    arrays->setTinyPlan(Plan);
    if (arrays->loadModel(22050, model, settings) != LoadResult::kOk) {
        state.SkipWithError("model refused");
        return;
    }
    double l = 0, r = 0;
    for (auto _ : state) {
        arrays->advance(0.0, 0.0, l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

// The optimised step and the plain loop alternated in blocks of samples
// within one benchmark, so that both see the same load of the machine:
// the speed-up, and each one's share of this core's peak.
template <ModelBuilder Build> void StepVersusPlain(benchmark::State& state) {
    Model model;
    SettingsBlock settings;
    Build(model, settings);
    auto arrays = EngineArrays::allocate();
    if (arrays->loadModel(22050, model, settings) != LoadResult::kOk) {
        state.SkipWithError("model refused");
        return;
    }
    testing::reference::Engine plain(22050, model, settings);
    const int block = std::max(64, 200'000 / (model.masses.count() + model.links.count() + 8));
    std::vector<double> optimisedTimes, plainTimes;
    double l = 0, r = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int n = 0; n < block; ++n) {
            arrays->advance(0.0, 0.0, l, r);
            benchmark::DoNotOptimize(l);
        }
        const auto t1 = Clock::now();
        for (int n = 0; n < block; ++n) {
            plain.advance(0.0, 0.0, l, r);
            benchmark::DoNotOptimize(l);
        }
        const auto t2 = Clock::now();
        optimisedTimes.push_back(std::chrono::duration<double>(t1 - t0).count() / block);
        plainTimes.push_back(std::chrono::duration<double>(t2 - t1).count() / block);
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double optimised = median(optimisedTimes), reference = median(plainTimes);
    state.counters["optimised_ns"] = optimised * 1e9;
    state.counters["plain_ns"] = reference * 1e9;
    state.counters["speedup"] = reference / optimised;
    const double peak = PeakFlops();
    if (peak > 0.0) {
        state.counters["peak_share"] = StepFlops(model) / optimised / peak;
        state.counters["plain_peak_share"] = StepFlops(model) / reference / peak;
    }
}

template <ModelBuilder Build> void StepPlain(benchmark::State& state) {
    Model model;
    SettingsBlock settings;
    Build(model, settings);
    testing::reference::Engine engine(22050, model, settings);
    double l = 0, r = 0;
    for (auto _ : state) {
        engine.advance(0.0, 0.0, l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

// A whole render as the editor and kymata-cli render run it: load, then
// seconds at fs into KYMTEMP.TMP and KYMTEMP.WAV, in a directory of its own.
template <ModelBuilder Build, int Seconds = 1, int Fs = 22050>
void RenderToFile(benchmark::State& state) {
    const auto previous = std::filesystem::current_path();
    std::string dir = (std::filesystem::temp_directory_path() / "kymata-bench-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::filesystem::current_path(dir);
    Model model;
    SettingsBlock settings;
    Build(model, settings);
    settings.renderOptions.renderLength = Seconds;
    settings.renderOptions.sampleRate = Fs;
    auto arrays = EngineArrays::allocate();
    int samples = 0;
    for (auto _ : state) {
        if (arrays->loadModel(settings.renderOptions.sampleRate, model, settings) !=
            LoadResult::kOk) {
            state.SkipWithError("model refused");
            break;
        }
        Simulation sim(settings.renderOptions, *arrays, nullptr, "bench");
        if (sim.renderToFile() != kRenderOk) {
            state.SkipWithError("render failed");
            break;
        }
        samples += sim.total();
    }
    state.SetItemsProcessed(samples);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

BENCHMARK(Peak)->Name("Peak/fma")->Iterations(1);
// Largest: the 36 x 36 plate with 1024 links of every type (mostly Norm);
// largest-springs: the same plate with Norm links only.
BENCHMARK_TEMPLATE(StepOptimised, SmallModel)->Name("Step/small/optimised");
BENCHMARK_TEMPLATE(StepOptimised, SmallModel, SimdPath::kAvx2)->Name("Step/small/avx2");
BENCHMARK_TEMPLATE(StepOptimised, SmallModel, SimdPath::kBaseline)->Name("Step/small/baseline");
BENCHMARK_TEMPLATE(StepOptimised, SmallModel, SimdPath::kFastest, EngineKernel::TinyPlan::kNever)
    ->Name("Step/small/batches");
BENCHMARK_TEMPLATE(StepPlain, SmallModel)->Name("Step/small/plain");
BENCHMARK_TEMPLATE(StepOptimised, testing::LargestModel)->Name("Step/largest/optimised");
BENCHMARK_TEMPLATE(StepOptimised, testing::LargestModel, SimdPath::kAvx2)
    ->Name("Step/largest/avx2");
BENCHMARK_TEMPLATE(StepPlain, testing::LargestModel)->Name("Step/largest/plain");
BENCHMARK_TEMPLATE(StepOptimised, testing::LargestSpringModel)
    ->Name("Step/largest-springs/optimised");
BENCHMARK_TEMPLATE(StepPlain, testing::LargestSpringModel)->Name("Step/largest-springs/plain");
BENCHMARK_TEMPLATE(StepOptimised, TinyModel)->Name("Step/tiny/optimised");
BENCHMARK_TEMPLATE(StepOptimised, String10, SimdPath::kAvx2)->Name("Step/string-10/avx2");
BENCHMARK_TEMPLATE(StepOptimised, String10)->Name("Step/string-10/optimised");
BENCHMARK_TEMPLATE(StepOptimised, String10, SimdPath::kAvx512, EngineKernel::TinyPlan::kAlways)
    ->Name("Step/string-10/tiny");
BENCHMARK_TEMPLATE(StepPlain, String10)->Name("Step/string-10/plain");
BENCHMARK_TEMPLATE(StepOptimised, String300)->Name("Step/string-300/optimised");
BENCHMARK_TEMPLATE(StepOptimised, String300, SimdPath::kAvx2)->Name("Step/string-300/avx2");
BENCHMARK_TEMPLATE(StepOptimised, String300, SimdPath::kBaseline)->Name("Step/string-300/baseline");
BENCHMARK_TEMPLATE(StepPlain, String300)->Name("Step/string-300/plain");
BENCHMARK_TEMPLATE(StepVersusPlain, String10)->Name("Versus/string-10");
BENCHMARK_TEMPLATE(StepVersusPlain, SmallModel)->Name("Versus/small");
BENCHMARK_TEMPLATE(StepVersusPlain, String300)->Name("Versus/string-300");
BENCHMARK_TEMPLATE(StepVersusPlain, testing::LargestSpringModel)->Name("Versus/largest-springs");
BENCHMARK_TEMPLATE(StepVersusPlain, testing::LargestModel)->Name("Versus/largest");
// The cost of the files alone: a render whose model has a single mass.
BENCHMARK_TEMPLATE(RenderToFile, TinyModel)->Name("Render/tiny")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(RenderToFile, testing::LargestModel)
    ->Name("Render/largest")
    ->Unit(benchmark::kMillisecond);
// As kymata-cli render --length 10 --rate 44100 runs it (without start-up).
BENCHMARK_TEMPLATE(RenderToFile, String300, 10, 44100)
    ->Name("Render/string-300-10s-44k")
    ->Unit(benchmark::kMillisecond);

} // namespace
