// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the JSON form of the largest model (1296 masses, 1024
// links, every field written out).
#include "core/model/json_file.h"

#include "tests/support/test_models.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace kymata;

// The load benchmark parses text that comes from the same WriteJson the save benchmark times, so a
// change in the written form shows in both results.
std::string LargestModelJson() {
    Model model;
    SettingsBlock settings;
    testing::LargestModel(model, settings);
    return WriteJson(model, settings);
}

void BM_JsonLoad(benchmark::State& state) {
    const std::string json = LargestModelJson();
    for (auto _ : state) {
        // A fresh pair per iteration keeps each read starting from defaults; building and
        // destroying them counts in the measured time.
        Model model;
        SettingsBlock settings;
        if (const FileResult read = ReadJson(json, model, settings); !read) {
            state.SkipWithError(read.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(model.masses.count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_JsonLoad)->Unit(benchmark::kMillisecond);

void BM_JsonSave(benchmark::State& state) {
    Model model;
    SettingsBlock settings;
    // Filled once outside the loop, so that only the writing is timed.
    testing::LargestModel(model, settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteJson(model, settings));
}
BENCHMARK(BM_JsonSave)->Unit(benchmark::kMillisecond);

} // namespace
