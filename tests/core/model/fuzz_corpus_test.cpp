// SPDX-License-Identifier: GPL-3.0-or-later
// Every input the fuzzer ever found troublesome stays in fuzz/corpus and runs
// here through the fuzzer's own checks (which abort on a violation).
#include "tests/core/fuzz/corpus_replay.h"

#include <gtest/gtest.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kymata {
namespace {

TEST(FuzzCorpus, EveryFileReplays) {
    testing::ReplayCorpus("corpus", LLVMFuzzerTestOneInput);
}

} // namespace
} // namespace kymata
