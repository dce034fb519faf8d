// SPDX-License-Identifier: GPL-3.0-or-later
// Time of the normal-mode analysis for the largest model the editor allows.
#include "core/analysis/modes.h"

#include "tests/support/test_models.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kymata;

void AnalyseLargestModel(benchmark::State& state) {
    Model model;
    SettingsBlock settings;
    testing::LargestSpringModel(model, settings);
    for (auto _ : state) {
        ModeAnalysis a = AnalyseModes(model, settings, 48000);
        benchmark::DoNotOptimize(a.fundamentalHz);
    }
}
BENCHMARK(AnalyseLargestModel)->Unit(benchmark::kMillisecond);

// The largest group one solve can meet: 1024 links join at most 1023 free masses
// between two posts (the other masses of a full model then lie idle).
void AnalyseLongestString(benchmark::State& state) {
    Model model;
    SettingsBlock settings;
    model.masses.insert(testing::MakeMass(1e300, 0.0, 0.0, true));
    for (int i = 1; i < kMaxMasses; ++i)
        model.masses.insert(testing::MakeMass(30.0 + i % 7, 0.0, 0.0, i == 1024));
    for (int i = 0; i < kMaxLinks; ++i)
        model.links.insert(testing::MakeLink(i, i + 1, kLinkNorm, 0.3, 100.0));
    settings.setMarkerIndices({0, 0, 2, 3, 0, 0});
    for (auto _ : state) {
        ModeAnalysis a = AnalyseModes(model, settings, 48000);
        benchmark::DoNotOptimize(a.fundamentalHz);
    }
}
BENCHMARK(AnalyseLongestString)->Unit(benchmark::kMillisecond);

} // namespace
