// SPDX-License-Identifier: GPL-3.0-or-later
// Voices x samples per second of the instrument at 48 kHz: voices stepped four
// at a time in lanes (also by the baseline kernel), the same voices stepped
// one by one (by the instrument's plain step and by the engine's), and the
// whole instrument (lanes, envelopes, mix) as a host calls it.
#include "core/instrument/instrument.h"
#include "core/instrument/lane_block.h"
#include "core/instrument/scalar_voice.h"
#include "core/model/model_file.h"

#include "tests/core/instrument/test_instruments.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kymata;

// Compares ways of stepping the same model for a growing number of voices. Each benchmark builds
// its model through a Maker, starts as many voices as the benchmark argument asks for, then times
// blocks of 256 samples and hands the voice count to Report. Preparing and starting happen before
// the timed loop, so the rates cover stepping alone. Since all of them report the same counters,
// lanes, single voices, engine tables and the whole instrument can be read against each other.
constexpr double kFs = 48000;
constexpr int kBlock = 256;

void StringOf100(Model& model, SettingsBlock& settings) {
    kymata::testing::PluckedString(100, model, settings);
}

void Gallery(const char* name, Model& model, SettingsBlock& settings) {
    LoadModelFile(std::string(KYMATA_SOURCE_DIR) + "/examples/" + name, model, settings);
}
void PluckedStringKym(Model& model, SettingsBlock& settings) {
    Gallery("plucked-string.kym", model, settings);
}
void PlateKym(Model& model, SettingsBlock& settings) {
    Gallery("plate.kym", model, settings);
}

using Maker = void (*)(Model&, SettingsBlock&);

// The model prepared at 48 kHz, its model and settings kept for the engine.
struct Prepared {
    Model model;
    SettingsBlock settings;
    std::unique_ptr<InstrumentModel> m;
    explicit Prepared(Maker make) {
        make(model, settings);
        std::string error;
        m = InstrumentModel::prepare(model, settings, "", kFs, {}, error);
    }
};

// Notes spread below the root, all playable.
double RateOfVoice(const InstrumentModel& m, int v) {
    return m.voiceRate(m.rootNote() - (v % 12), 440.0);
}

// kIsRate divides both counters by the elapsed time. With 8 voices, 1000 iterations give 2048000
// voice samples but only 256000 / 48000 = 5.33 seconds of sound, because the voices sound
// together; that is why the second counter leaves them out.
void Report(benchmark::State& state, int voices) {
    const double voiceSamples = static_cast<double>(state.iterations()) * kBlock * voices;
    state.counters["voice_samples_per_s"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsRate);
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock / kFs, benchmark::Counter::kIsRate);
}

template <Maker Make, LaneBlock::Kernel Kernel = LaneBlock::Kernel::kFastest,
          int Width = LaneBlock::kLanes>
void Lanes(benchmark::State& state) {
    if (!SimdPathRuns(Kernel)) return state.SkipWithError("the processor does not run this path");
    Prepared p(Make);
    if (!p.m) return state.SkipWithError("model refused");
    auto& m = p.m;
    const int voices = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<LaneBlock>> blocks;
    std::vector<VoiceInput> inputs(static_cast<std::size_t>((voices + Width - 1) / Width * Width));
    for (int v = 0; v < voices; ++v) {
        if (v % Width == 0) {
            blocks.push_back(std::make_unique<LaneBlock>(Kernel, Width));
            blocks.back()->setNetwork(&m->network());
        }
        blocks.back()->startLane(v % Width, RateOfVoice(*m, v), 1.0);
    }
    std::vector<double> l(Width * kBlock), r(Width * kBlock);
    for (auto _ : state) {
        for (std::size_t b = 0; b < blocks.size(); ++b)
            blocks[b]->run(kBlock, &inputs[Width * b], l.data(), r.data());
        benchmark::DoNotOptimize(l.data());
    }
    Report(state, voices);
}

template <Maker Make> void OneByOne(benchmark::State& state) {
    Prepared p(Make);
    if (!p.m) return state.SkipWithError("model refused");
    auto& m = p.m;
    const int voices = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<ScalarVoice>> all;
    std::vector<VoiceInput> inputs(static_cast<std::size_t>(voices));
    for (int v = 0; v < voices; ++v) {
        all.push_back(std::make_unique<ScalarVoice>());
        all.back()->start(m->network(), RateOfVoice(*m, v), 1.0);
    }
    std::vector<double> l(kBlock), r(kBlock);
    for (auto _ : state) {
        for (int v = 0; v < voices; ++v)
            all[static_cast<std::size_t>(v)]->run(kBlock, inputs[static_cast<std::size_t>(v)],
                                                  l.data(), r.data());
        benchmark::DoNotOptimize(l.data());
    }
    Report(state, voices);
}

// The lanes as a processor without AVX2 steps them, as AVX2 does, and eight
// to an AVX-512 register.
template <Maker Make> void BaselineLanes(benchmark::State& state) {
    Lanes<Make, LaneBlock::Kernel::kBaseline>(state);
}
template <Maker Make> void Avx2Lanes(benchmark::State& state) {
    Lanes<Make, LaneBlock::Kernel::kAvx2>(state);
}
template <Maker Make> void EightLanes(benchmark::State& state) {
    Lanes<Make, LaneBlock::Kernel::kAvx512, LaneBlock::kMaxLanes>(state);
}

// The engine's own tables, one set a voice (all at the engine's rate).
template <Maker Make> void EngineOneByOne(benchmark::State& state) {
    Model model;
    SettingsBlock settings;
    Make(model, settings);
    const int voices = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<EngineArrays>> all;
    for (int v = 0; v < voices; ++v) {
        all.push_back(EngineArrays::allocate());
        all.back()->loadModel(static_cast<int>(kFs), model, settings);
    }
    double l = 0, r = 0;
    for (auto _ : state) {
        for (auto& a : all)
            for (int n = 0; n < kBlock; ++n)
                a->advance(0.0, 0.0, l, r);
        benchmark::DoNotOptimize(l);
    }
    Report(state, voices);
}

template <Maker Make> void WholeInstrument(benchmark::State& state) {
    Prepared p(Make);
    if (!p.m) return state.SkipWithError("model refused");
    auto& m = p.m;
    const int voices = static_cast<int>(state.range(0));
    InstrumentOptions options;
    options.voices = voices;
    Instrument in(kFs, options);
    in.setModel(m.get());
    // Distinct notes over the playable range while there are enough of them.
    const int notes = m->highestPlayableNote() + 1;
    for (int v = 0; v < voices; ++v)
        in.noteOn(v * notes / voices, 100);
    std::vector<float> l(kBlock), r(kBlock);
    for (auto _ : state) {
        in.process(l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    }
    Report(state, in.activeVoices());
}

// 8 voices of the top octave (C7 to C8) beside the same 8 voices at and below
// the root: what oversampling the top keys costs. Notes are struck again every
// two seconds of sound, so that none falls silent and is parked.
template <Maker Make> void EightVoices(benchmark::State& state) {
    Prepared p(Make);
    if (!p.m) return state.SkipWithError("model refused");
    const bool top = state.range(0) == 1;
    InstrumentOptions options;
    options.voices = 8;
    Instrument in(kFs, options);
    in.setModel(p.m.get());
    constexpr int kSteps[8] = {0, 2, 4, 5, 7, 9, 11, 12};
    auto strike = [&] {
        for (int step : kSteps)
            in.noteOn(top ? 96 + step : p.m->rootNote() - 12 + step, 100);
    };
    std::vector<float> l(kBlock), r(kBlock);
    const int restrike = static_cast<int>(2.0 * kFs / kBlock);
    int blocks = 0;
    strike();
    for (auto _ : state) {
        if (++blocks % restrike == 0) strike();
        in.process(l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    }
    Report(state, 8);
    state.counters["block_steps_per_sample"] =
        static_cast<double>(in.blockSteps()) / static_cast<double>(in.renderedSamples());
}

// A dense song: a note every 60 ms within an octave around the root, each held
// 0.4 s, at a polyphony of range(0). The work (lane-block steps a sample) and
// the time show how well the voices are packed into blocks.
template <Maker Make> void DenseSong(benchmark::State& state) {
    Prepared p(Make);
    if (!p.m) return state.SkipWithError("model refused");
    InstrumentOptions options;
    options.voices = static_cast<int>(state.range(0));
    Instrument in(kFs, options);
    in.setModel(p.m.get());
    std::vector<float> l(kBlock), r(kBlock);
    const int every = static_cast<int>(0.06 * kFs / kBlock);
    const int hold = static_cast<int>(0.4 * kFs / kBlock);
    std::uint32_t seed = 12345;
    std::vector<std::pair<int, int>> held; // note, block it ends in
    int blocks = 0;
    for (auto _ : state) {
        if (blocks % every == 0) {
            seed = seed * 1664525u + 1013904223u;
            const int note = p.m->rootNote() - 6 + static_cast<int>(seed >> 28);
            in.noteOn(note, 100);
            held.push_back({note, blocks + hold});
        }
        for (auto it = held.begin(); it != held.end();)
            if (it->second <= blocks) {
                in.noteOff(it->first);
                it = held.erase(it);
            } else {
                ++it;
            }
        in.process(l.data(), r.data(), kBlock);
        ++blocks;
        benchmark::DoNotOptimize(l.data());
    }
    Report(state, in.voices());
    state.counters["block_steps_per_sample"] =
        static_cast<double>(in.blockSteps()) / static_cast<double>(in.renderedSamples());
}

#define KYMATA_VOICES ->RangeMultiplier(2)->Range(1, 64)->Unit(benchmark::kMicrosecond)
BENCHMARK(Lanes<StringOf100>) KYMATA_VOICES;
BENCHMARK(BaselineLanes<StringOf100>) KYMATA_VOICES;
BENCHMARK(Avx2Lanes<StringOf100>) KYMATA_VOICES;
BENCHMARK(EightLanes<StringOf100>) KYMATA_VOICES;
BENCHMARK(OneByOne<StringOf100>) KYMATA_VOICES;
BENCHMARK(EngineOneByOne<StringOf100>) KYMATA_VOICES;
BENCHMARK(WholeInstrument<StringOf100>) KYMATA_VOICES;
BENCHMARK(Lanes<PluckedStringKym>) KYMATA_VOICES;
BENCHMARK(OneByOne<PluckedStringKym>) KYMATA_VOICES;
BENCHMARK(Lanes<PlateKym>) KYMATA_VOICES;
BENCHMARK(Avx2Lanes<PlateKym>) KYMATA_VOICES;
BENCHMARK(EightLanes<PlateKym>) KYMATA_VOICES;
BENCHMARK(OneByOne<PlateKym>) KYMATA_VOICES;
BENCHMARK(EngineOneByOne<PlateKym>) KYMATA_VOICES;
BENCHMARK(WholeInstrument<PlateKym>) KYMATA_VOICES;
// range 0: at the root, 1: the top octave.
BENCHMARK(EightVoices<PluckedStringKym>)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(EightVoices<PlateKym>)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(DenseSong<PluckedStringKym>)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace
