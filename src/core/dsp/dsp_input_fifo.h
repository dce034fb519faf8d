// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The converter input waiting for the DSP program: stereo frames at the
// converter rate, written and read on the emulated board's audio thread.
#include <array>

namespace kymata {

// Bounded: when the input runs ahead the oldest frames go, when it lags the
// program hears silence.
class DspInputFifo {
public:
    static constexpr int kCapacity = 8192; // frames

    void push(const float* frames, int count);
    // Fills count frames, with zeros where nothing is waiting.
    void pop(float* frames, int count);
    int size() const { return size_; }
    void clear() { size_ = 0; }

private:
    std::array<float, 2 * kCapacity> data_{};
    int head_ = 0; // oldest frame
    int size_ = 0;
};

} // namespace kymata
