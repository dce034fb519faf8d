// SPDX-License-Identifier: GPL-3.0-or-later
// Samples per second of the engine step (the optimised tables and the plain
// loop they must match) and of whole renders into the working files.
#include "core/engine/engine_arrays.h"
#include "core/engine/simulation.h"

#include "tests/support/reference_engine.h"
#include "tests/support/test_models.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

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
    settings.SetMarkerIndices({0, 0, 2, 3, 0, 0});
}

void TinyModel(Model& model, SettingsBlock& settings) {
    model.masses.insert(testing::MakeMass(30.0, 1.0, 0.1));
    settings.SetMarkerIndices({0, 0, 0, 0, 0, 0});
}

// The 300-mass string (302 masses with the fixed ends, 301 links).
void String300(Model& model, SettingsBlock& settings) {
    testing::BenchString(300, model, settings);
}

// A 10-mass string (12 masses with the fixed ends, 11 links): the fixed cost
// of a sample shows.
void String10(Model& model, SettingsBlock& settings) {
    testing::BenchString(10, model, settings);
    settings.SetMarkerIndices({0, 0, 3, 8, 0, 0});
}

using ModelBuilder = void (*)(Model&, SettingsBlock&);

template <ModelBuilder Build, SimdPath Path = SimdPath::kFastest>
void StepOptimised(benchmark::State& state) {
    if (!SimdPathRuns(Path)) {
        state.SkipWithError("the processor does not run this path");
        return;
    }
    Model model;
    SettingsBlock settings;
    Build(model, settings);
    auto arrays = EngineArrays::Allocate();
    arrays->SetSimdPath(Path);
    if (arrays->LoadModel(22050, model, settings) != LoadResult::kOk) {
        state.SkipWithError("model refused");
        return;
    }
    double l = 0, r = 0;
    for (auto _ : state) {
        arrays->Advance(0.0, 0.0, l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

template <ModelBuilder Build> void StepPlain(benchmark::State& state) {
    Model model;
    SettingsBlock settings;
    Build(model, settings);
    testing::reference::Engine engine(22050, model, settings);
    double l = 0, r = 0;
    for (auto _ : state) {
        engine.Advance(0.0, 0.0, l, r);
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
    auto arrays = EngineArrays::Allocate();
    int samples = 0;
    for (auto _ : state) {
        if (arrays->LoadModel(settings.renderOptions.sampleRate, model, settings) !=
            LoadResult::kOk) {
            state.SkipWithError("model refused");
            break;
        }
        Simulation sim(settings.renderOptions, *arrays, nullptr, "bench");
        if (sim.RenderToFile() != kRenderOk) {
            state.SkipWithError("render failed");
            break;
        }
        samples += sim.total();
    }
    state.SetItemsProcessed(samples);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

// Largest: the 36 x 36 plate with 1024 links of every type (mostly Norm);
// largest-springs: the same plate with Norm links only.
BENCHMARK_TEMPLATE(StepOptimised, SmallModel)->Name("Step/small/optimised");
BENCHMARK_TEMPLATE(StepPlain, SmallModel)->Name("Step/small/plain");
BENCHMARK_TEMPLATE(StepOptimised, testing::LargestModel)->Name("Step/largest/optimised");
BENCHMARK_TEMPLATE(StepPlain, testing::LargestModel)->Name("Step/largest/plain");
BENCHMARK_TEMPLATE(StepOptimised, testing::LargestSpringModel)
    ->Name("Step/largest-springs/optimised");
BENCHMARK_TEMPLATE(StepPlain, testing::LargestSpringModel)->Name("Step/largest-springs/plain");
BENCHMARK_TEMPLATE(StepOptimised, TinyModel)->Name("Step/tiny/optimised");
BENCHMARK_TEMPLATE(StepOptimised, String10, SimdPath::kAvx2)->Name("Step/string-10/avx2");
BENCHMARK_TEMPLATE(StepOptimised, String10)->Name("Step/string-10/optimised");
BENCHMARK_TEMPLATE(StepPlain, String10)->Name("Step/string-10/plain");
BENCHMARK_TEMPLATE(StepOptimised, String300)->Name("Step/string-300/optimised");
BENCHMARK_TEMPLATE(StepOptimised, String300, SimdPath::kAvx2)->Name("Step/string-300/avx2");
BENCHMARK_TEMPLATE(StepOptimised, String300, SimdPath::kBaseline)->Name("Step/string-300/baseline");
BENCHMARK_TEMPLATE(StepPlain, String300)->Name("Step/string-300/plain");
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
