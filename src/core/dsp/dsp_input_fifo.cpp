// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_input_fifo.h"

namespace kymata {

void DspInputFifo::push(const float* frames, int count) {
    for (int i = 0; i < count; ++i) {
        if (size_ == kCapacity) {
            // Dropping before writing keeps size_ within kCapacity and frees the slot the new
            // frame takes.
            head_ = (head_ + 1) % kCapacity;
            --size_;
        }
        // The slot after the newest frame, wrapped: head_ 8190 with 5 waiting gives 3, stored in
        // data_[6] and data_[7].
        int at = (head_ + size_) % kCapacity;
        data_[static_cast<std::size_t>(2 * at)] = frames[2 * i];
        data_[static_cast<std::size_t>(2 * at + 1)] = frames[2 * i + 1];
        ++size_;
    }
}

void DspInputFifo::pop(float* frames, int count) {
    for (int i = 0; i < count; ++i) {
        if (size_ == 0) {
            // An empty queue leaves head_ alone, and the rest of the request is zeroed the same
            // way.
            frames[2 * i] = frames[2 * i + 1] = 0.0f;
            continue;
        }
        frames[2 * i] = data_[static_cast<std::size_t>(2 * head_)];
        frames[2 * i + 1] = data_[static_cast<std::size_t>(2 * head_ + 1)];
        head_ = (head_ + 1) % kCapacity;
        --size_;
    }
}

} // namespace kymata
