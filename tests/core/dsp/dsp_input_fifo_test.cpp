// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_input_fifo.h"

#include <gtest/gtest.h>

#include <vector>

namespace kymata {
namespace {

// Pushes ten frames more than the queue holds and then pops two more than are left, which shows
// both limits in one run.
TEST(DspInputFifo, DropsTheOldestWhenFullAndFillsSilenceWhenEmpty) {
    DspInputFifo fifo;
    std::vector<float> in(2 * (DspInputFifo::kCapacity + 10));
    // Both samples of a frame carry the frame's number, so a popped value tells which pushed frame
    // it came from.
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i / 2);
    fifo.push(in.data(), DspInputFifo::kCapacity + 10);
    EXPECT_EQ(fifo.size(), DspInputFifo::kCapacity);
    std::vector<float> out(2 * (DspInputFifo::kCapacity + 2));
    fifo.pop(out.data(), DspInputFifo::kCapacity + 2);
    EXPECT_EQ(out[0], 10.0f); // the first ten frames were dropped
    EXPECT_EQ(out[2 * (DspInputFifo::kCapacity - 1)],
              static_cast<float>(DspInputFifo::kCapacity + 9));
    EXPECT_EQ(out[2 * DspInputFifo::kCapacity], 0.0f);
    EXPECT_EQ(fifo.size(), 0);
}

} // namespace
} // namespace kymata
