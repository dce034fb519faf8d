// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated DSP board: its network on the engine's kernel against the
// board's old plain loop (kept by the tests as their reference), and the
// program as the audio thread runs it, at 48 kHz. real_time is how many times
// faster than the converter's rate it runs.
#include "core/dsp/dsp_download.h"
#include "core/dsp/dsp_network.h"
#include "core/dsp/dsp_realtime.h"

#include "tests/support/reference_dsp_network.h"
#include "tests/support/test_models.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace kymata;

constexpr double kRate = 48000.0;

struct Download {
    std::vector<std::uint32_t> model;
    DspCurveTable table;
};

Download LargestDownload() {
    Model model;
    SettingsBlock settings;
    testing::LargestModel(model, settings);
    Download d;
    d.model = ModelStream(model, settings, kRate);
    const std::vector<std::uint32_t> table = CurveTableStream(settings.defaultCurve);
    for (std::size_t i = 0; i < d.table.entries.size(); ++i)
        d.table.entries[i] = FromDspFraction(table[i]);
    return d;
}

// Seconds of sound per second of work.
void RealTime(benchmark::State& state, std::int64_t frames) {
    state.SetItemsProcessed(frames);
    state.counters["real_time"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}

template <class Network> void Step(benchmark::State& state, Network& net, const DspCurveTable& t) {
    double l = 0, r = 0;
    for (auto _ : state) {
        net.advance(0.0, 0.0, t, l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    RealTime(state, state.iterations());
}

void NetworkKernel(benchmark::State& state) {
    const Download d = LargestDownload();
    std::unique_ptr<DspNetwork> net(DspNetwork::fromStream(d.model, kRate));
    Step(state, *net, d.table);
}

void NetworkPlain(benchmark::State& state) {
    const Download d = LargestDownload();
    testing::reference::PlainDspNetwork net(d.model, kRate);
    Step(state, net, d.table);
}

// The program as the audio thread runs it: blocks of 128 frames with
// levelling, gains and saturation, at the converter rate.
void Program(benchmark::State& state) {
    const Download d = LargestDownload();
    DspRealtime dsp(0.0);
    dsp.setConverter(1.0, 1.0, 6 | 8 | 16); // 48 kHz, analogue input
    dsp.setRunning(true);
    dsp.publishNetwork(std::unique_ptr<DspNetwork>(DspNetwork::fromStream(d.model, kRate)));
    dsp.publishCurveTable(std::make_unique<DspCurveTable>(d.table));
    constexpr int kBlock = 128;
    std::vector<float> out(2 * kBlock);
    for (auto _ : state) {
        dsp.process(nullptr, out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    RealTime(state, state.iterations() * kBlock);
}

BENCHMARK(NetworkKernel)->Name("Board/largest-48k/network/kernel");
BENCHMARK(NetworkPlain)->Name("Board/largest-48k/network/plain");
BENCHMARK(Program)->Name("Board/largest-48k/program");

} // namespace
