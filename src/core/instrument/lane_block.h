// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Four voices of one network stepped together, one voice a lane: the same
// operations as ScalarVoice in the same order, four at a time, so that every
// lane is bit for bit the voice stepped alone. The step walks the network as
// its LaneBlockPlan lays it out, in AVX2 registers where the processor has them.
#include "core/engine/simd_path.h"
#include "core/instrument/voice_network.h"

#include <vector>

namespace kymata {

class LaneBlock {
public:
    static constexpr int kLanes = 4;

    // Which compiled step runs: the fastest one the processor can run, or a
    // named one (the same bits, for comparing them).
    using Kernel = SimdPath;

    // Allocates the tables for the largest model.
    explicit LaneBlock(Kernel kernel = Kernel::kFastest);

    // The network all four lanes play from now on (must outlive its use); the
    // lanes are to be started again. Real-time safe.
    void SetNetwork(const VoiceNetwork* network);
    const VoiceNetwork* network() const { return net_; }
    // The path the step runs (never kFastest).
    SimdPath simdPath() const { return path_; }

    // Lane operations as ScalarVoice's Start, SetRate and SetPosition. Real-time safe.
    void StartLane(int lane, double fsV, double gain);
    void SetLaneRate(int lane, double fsV);
    void SetLanePosition(int lane, int i, double z);
    // Moves mass i of a lane by dz, its velocity kept (a push). Real-time safe.
    void ShiftLaneMass(int lane, int i, double dz);

    // frames samples of all four lanes: each lane's input frame, the step, the
    // output masses after it. inputs[lane] advances; outputs are frame-major,
    // four lanes per frame (outLeft[4 * n + lane]).
    void Run(int frames, VoiceInput* inputs, double* outLeft, double* outRight);

    double z(int lane, int i) const { return Row(i).z[now_][lane]; }
    double zPrev(int lane, int i) const { return Row(i).z[1 - now_][lane]; }

    // A mass row as LaneBlockPlan lays it out.
    struct alignas(32) MassLanes {
        double z[2][kLanes]; // z[now] the current displacement, the other the one before
        double inv[kLanes];
    };
    struct alignas(32) LinkLanes {
        double negK[kLanes];
        double zRate[kLanes];
        // zPrev[a] - zPrev[b]: the elongation the last step computed, which
        // the next one reads instead of the two zPrev.
        double dzPrev[kLanes];
    };
    struct alignas(32) Lanes {
        double v[kLanes];
    };
    // The step of the chosen kernel.
    struct Tables;
    using RunFunction = void (*)(const Tables& t, int frames, VoiceInput* inputs, double* outLeft,
                                 double* outRight);

private:
    // dzPrev of every link from zPrev, after zPrev was set from outside.
    void RefreshElongations(int lane);
    MassLanes& Row(int i) { return rows_[net_->lanePlan().RowOffset(i) / sizeof(MassLanes)]; }
    const MassLanes& Row(int i) const {
        return rows_[net_->lanePlan().RowOffset(i) / sizeof(MassLanes)];
    }

    SimdPath path_;
    RunFunction run_;
    const VoiceNetwork* net_ = nullptr;
    int now_ = 0; // which of the two displacements is the current one
    Lanes fsV_{};
    std::vector<MassLanes> rows_;
    std::vector<Lanes> slots_; // the force on each link end in the current step
    std::vector<LinkLanes> links_;
};

} // namespace kymata
