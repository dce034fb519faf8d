// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Four (or eight) voices of one network stepped together, one voice a lane:
// the same operations as ScalarVoice in the same order, a register's lanes at
// a time, so that every lane is bit for bit the voice stepped alone. The step
// walks the network as its LaneBlockPlan lays it out, in AVX2 registers where
// the processor has them, eight lanes to an AVX-512 register.
#include "core/engine/simd_path.h"
#include "core/instrument/voice_network.h"

#include <vector>

namespace kymata {

class LaneBlock {
public:
    static constexpr int kLanes = 4;    // lanes by default
    static constexpr int kMaxLanes = 8; // with AVX-512, one register

    // Which compiled step runs: the fastest one the processor can run (for
    // four lanes AVX2's, where the processor has it), or a named one (the
    // same bits, for comparing them).
    using Kernel = SimdPath;

    // Allocates the tables for the largest model, for lanes lanes (kLanes or
    // kMaxLanes; any other count is kLanes).
    explicit LaneBlock(Kernel kernel = Kernel::kFastest, int lanes = kLanes);
    // The lanes a block steps best on the path kernel resolves to: eight
    // where one AVX-512 register holds them, else four.
    static int preferredLanes(Kernel kernel = Kernel::kFastest);
    int lanes() const { return lanes_; }

    // The network all lanes play from now on (must outlive its use); the
    // lanes are to be started again. Real-time safe.
    void setNetwork(const VoiceNetwork* network);
    const VoiceNetwork* network() const { return net_; }
    // The path the step runs (never kFastest).
    SimdPath simdPath() const { return path_; }

    // Lane operations as ScalarVoice's Start, SetRate and SetPosition. Real-time safe.
    void startLane(int lane, double fsV, double gain);
    void setLaneRate(int lane, double fsV);
    void setLanePosition(int lane, int i, double z);
    // Lane toLane becomes lane fromLane of from (a block of the same network
    // and lanes): the voice goes on here bit for bit. Real-time safe.
    void copyLane(const LaneBlock& from, int fromLane, int toLane);
    // Moves mass i of a lane by dz, its velocity kept (a push). Real-time safe.
    void shiftLaneMass(int lane, int i, double dz);

    // frames samples of all lanes: each lane's input frame, the step, the
    // output masses after it. inputs[lane] (lanes() of them) advances; outputs
    // are frame-major, lanes() per frame (outLeft[lanes() * n + lane]).
    void run(int frames, VoiceInput* inputs, double* outLeft, double* outRight);

    double z(int lane, int i) const { return rowLanes(i, now_)[lane]; }
    double zPrev(int lane, int i) const { return rowLanes(i, 1 - now_)[lane]; }

    // A mass row as LaneBlockPlan lays it out for four lanes (eight lanes
    // take twice the bytes of each part, and every offset of the plan twice).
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
    void refreshElongations(int lane);
    // The lanes of mass i's part: its displacements (0, 1) or invMassDt2 (kInv).
    static constexpr int kInv = 2;
    double* rowLanes(int i, int part);
    const double* rowLanes(int i, int part) const;
    // The lanes of link j's negK, zRate or dzPrev.
    static constexpr int kNegK = 0, kZRate = 1, kDzPrev = 2;
    double* linkLanesOf(int j, int part);

    SimdPath path_;
    int lanes_;
    int scale_; // lanes_ / kLanes
    RunFunction run_;
    const VoiceNetwork* net_ = nullptr;
    int now_ = 0; // which of the two displacements is the current one
    double fsV_[kMaxLanes] = {};
    double bowScale_[kMaxLanes] = {};
    std::vector<MassLanes> rows_;
    std::vector<Lanes> slots_; // the force on each link end in the current step
    std::vector<LinkLanes> links_;
};

} // namespace kymata
