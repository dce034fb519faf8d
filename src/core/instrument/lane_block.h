#pragma once
// Four voices of one network stepped together, one voice a lane: the same
// operations as ScalarVoice in the same order, four at a time, so that every
// lane is bit for bit the voice stepped alone. The step runs in AVX2 registers
// where the processor has them.
#include "core/instrument/voice_network.h"

#include <vector>

namespace kymata {

class LaneBlock {
public:
    static constexpr int kLanes = 4;

    // Allocates the tables for the largest model.
    LaneBlock();

    // The network all four lanes play from now on (must outlive its use); the
    // lanes are to be started again. Real-time safe.
    void SetNetwork(const VoiceNetwork* network);
    const VoiceNetwork* network() const { return net_; }

    // Lane operations as ScalarVoice's Start, SetRate and SetPosition. Real-time safe.
    void StartLane(int lane, double fsV, double gain);
    void SetLaneRate(int lane, double fsV);
    void SetLanePosition(int lane, int i, double z);

    // frames samples of all four lanes: each lane's input frame, the step, the
    // output masses after it. inputs[lane] advances; outputs are frame-major,
    // four lanes per frame (outLeft[4 * n + lane]).
    void Run(int frames, VoiceInput* inputs, double* outLeft, double* outRight);

    double z(int lane, int i) const { return state_[static_cast<std::size_t>(i)].z[lane]; }
    double zPrev(int lane, int i) const { return state_[static_cast<std::size_t>(i)].zPrev[lane]; }

    struct alignas(64) MassLanes {
        double z[kLanes];
        double zPrev[kLanes];
    };
    struct alignas(64) LinkLanes {
        double negK[kLanes];
        double zRate[kLanes];
    };
    struct alignas(32) Lanes {
        double v[kLanes];
    };

private:
    const VoiceNetwork* net_ = nullptr;
    Lanes fsV_{};
    std::vector<MassLanes> state_;
    std::vector<Lanes> inv_;
    std::vector<Lanes> slots_; // the force on each link end in the current step
    std::vector<LinkLanes> links_;
};

} // namespace kymata
