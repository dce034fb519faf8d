// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One voice stepped alone: the engine's recurrence, link by link in table order,
// at the voice's own rate. The reference the lane-parallel step must match bit
// for bit, and the one-by-one step of the benchmark.
#include "core/instrument/voice_network.h"

#include <vector>

namespace kymata {

class ScalarVoice {
public:
    // Allocates the tables for the largest model.
    ScalarVoice();

    // Starts the network (which must outlive the voice's use of it) from its
    // initial state scaled by gain, at voice rate fsV. Real-time safe.
    void start(const VoiceNetwork& network, double fsV, double gain);
    // New coefficients for voice rate fsV; the state goes on. Real-time safe.
    void setRate(double fsV);
    // Puts mass i at rest at z metres (a fader's move).
    void setPosition(int i, double z);

    // frames samples: input frame, step, the output masses after the step.
    void run(int frames, VoiceInput& input, double* outLeft, double* outRight);
    // One step without touching the inputs.
    void step();

    double z(int i) const { return state_[static_cast<std::size_t>(i)].z; }
    double zPrev(int i) const { return state_[static_cast<std::size_t>(i)].zPrev; }
    double rate() const { return fsV_; }

private:
    struct MassRow {
        double z, zPrev;
    };
    struct LinkRow {
        double negK, zRate;
    };
    const VoiceNetwork* net_ = nullptr;
    double fsV_ = 0.0;
    double bowScale_ = 1.0;
    std::vector<MassRow> state_;
    std::vector<double> inv_, force_;
    std::vector<LinkRow> links_;
};

} // namespace kymata
