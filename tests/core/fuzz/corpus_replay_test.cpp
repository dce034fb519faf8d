// SPDX-License-Identifier: GPL-3.0-or-later
// Every input the fuzzers found troublesome stays in their corpus folders and
// runs here through the fuzzer's own checks (which abort on a violation).
#include "tests/core/fuzz/corpus_replay.h"

#include <gtest/gtest.h>

#include <cstdint>

extern "C" int instrument_fuzz_one(const std::uint8_t* data, std::size_t size);
extern "C" int midi_render_fuzz_one(const std::uint8_t* data, std::size_t size);

namespace kymata {
namespace {

using testing::ReplayCorpus;

TEST(FuzzCorpus, InstrumentInputsReplay) {
    ReplayCorpus("instrument_corpus", instrument_fuzz_one);
}

TEST(FuzzCorpus, MidiRenderInputsReplay) {
    ReplayCorpus("midi_render_corpus", midi_render_fuzz_one);
}

} // namespace
} // namespace kymata
