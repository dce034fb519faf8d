#include "core/instrument/lane_block.h"

#include <cstring>

// As the engine's step: compiled for AVX2 and for the baseline, the loader
// picks what the processor runs. The same IEEE operations lane by lane either
// way. Clang takes the baseline only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__APPLE__)
#define KYMATA_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KYMATA_LANE_CLONES
#endif

// The four-double helpers below are inlined inside this file only, so the
// calling convention GCC warns about never crosses a boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace kymata {

namespace {

typedef double V4 __attribute__((vector_size(32)));
typedef long long V4i __attribute__((vector_size(32)));

inline V4 Load(const double* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store(double* p, V4 v) {
    std::memcpy(p, &v, sizeof v);
}

using Law = VoiceNetwork::Law;

// One step of the four lanes, as ScalarVoice::Step lane by lane.
inline void StepLanes(const VoiceNetwork& net, const double* fsV, LaneBlock::MassLanes* st,
                      LaneBlock::Lanes* force, const LaneBlock::Lanes* inv,
                      const LaneBlock::LinkLanes* coef) {
    const int masses = net.massCount();
    const VoiceNetwork::LinkRow* rows = net.links().data();
    const CurveTable* curves = net.curves().data();
    const V4 zero = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < masses; ++i)
        Store(force[i].v, zero);
    for (const VoiceNetwork::Run& run : net.runs()) {
        for (int j = run.first; j < run.end; ++j) {
            const int a = rows[j].a, b = rows[j].b;
            const V4 za = Load(st[a].z), zb = Load(st[b].z);
            const V4 dz = za - zb;
            const V4 dzp = Load(st[a].zPrev) - Load(st[b].zPrev);
            V4 f;
            switch (run.law) {
            case Law::kSpring:
            case Law::kEnergy:
            case Law::kHammer:
                f = Load(coef[j].negK) * dz + Load(coef[j].zRate) * dzp;
                break;
            case Law::kBow: {
                const V4 d = dz - dzp;
                const V4 v = Load(fsV) * d;
                const CurveTable& t = curves[rows[j].curve];
                const V4 bow = {EvalBow(t, v[0]), EvalBow(t, v[1]), EvalBow(t, v[2]),
                                EvalBow(t, v[3])};
                f = -d * bow;
                break;
            }
            case Law::kGum: {
                const CurveTable& t = curves[rows[j].curve];
                const V4 c = {EvalGum(t, dz[0]), EvalGum(t, dz[1]), EvalGum(t, dz[2]),
                              EvalGum(t, dz[3])};
                const V4 zRate = Load(coef[j].zRate);
                f = -(c + zRate) * dz + zRate * dzp;
                break;
            }
            }
            const V4 fa = Load(force[a].v);
            if (run.law == Law::kEnergy) {
                Store(force[a].v, fa - f);
                Store(force[b].v, Load(force[b].v) + f);
            } else if (run.law == Law::kHammer) {
                // Apart: the sums stay exactly as they were.
                const V4i apart = za > zb;
                Store(force[a].v, apart ? fa : fa + f);
                const V4 fb = Load(force[b].v);
                Store(force[b].v, apart ? fb : fb - f);
            } else {
                Store(force[a].v, fa + f);
                Store(force[b].v, Load(force[b].v) - f);
            }
        }
    }
    const V4 two = {2.0, 2.0, 2.0, 2.0};
    const V4 limit = {1.0e7, 1.0e7, 1.0e7, 1.0e7};
    for (int i = 0; i < masses; ++i) {
        const V4 z = Load(st[i].z);
        V4 zNew = two * z - Load(st[i].zPrev) + Load(inv[i].v) * Load(force[i].v);
        zNew = zNew > limit ? limit : zNew;
        zNew = zNew >= -limit ? zNew : -limit; // not-a-number too
        Store(st[i].zPrev, z);
        Store(st[i].z, zNew);
    }
}

KYMATA_LANE_CLONES void RunLanes(const VoiceNetwork& net, const double* fsV,
                                 LaneBlock::MassLanes* st, LaneBlock::Lanes* force,
                                 const LaneBlock::Lanes* inv, const LaneBlock::LinkLanes* coef,
                                 int frames, VoiceInput* inputs, double* outLeft,
                                 double* outRight) {
    const std::array<std::int32_t, 6>& io = net.io();
    LaneBlock::MassLanes& inL = st[io[EngineArrays::kInputLeft]];
    LaneBlock::MassLanes& inR = st[io[EngineArrays::kInputRight]];
    const LaneBlock::MassLanes& outL = st[io[EngineArrays::kOutputLeft]];
    const LaneBlock::MassLanes& outR = st[io[EngineArrays::kOutputRight]];
    for (int n = 0; n < frames; ++n) {
        for (int lane = 0; lane < LaneBlock::kLanes; ++lane) {
            double l, r;
            inputs[lane].Next(l, r);
            inL.z[lane] = l;
            inR.z[lane] = r;
        }
        StepLanes(net, fsV, st, force, inv, coef);
        std::memcpy(outLeft + LaneBlock::kLanes * n, outL.z, sizeof outL.z);
        std::memcpy(outRight + LaneBlock::kLanes * n, outR.z, sizeof outR.z);
    }
}

} // namespace

LaneBlock::LaneBlock()
    : state_(EngineArrays::kMassCapacity), inv_(EngineArrays::kMassCapacity),
      force_(EngineArrays::kMassCapacity), links_(EngineArrays::kLinkCapacity) {}

void LaneBlock::SetNetwork(const VoiceNetwork* network) {
    net_ = network;
    if (net_ == nullptr) return;
    // Lanes not started yet rest at zero with no force on them.
    for (int i = 0; i < net_->massCount(); ++i) {
        state_[static_cast<std::size_t>(i)] = MassLanes{};
        inv_[static_cast<std::size_t>(i)] = Lanes{};
    }
    for (int j = 0; j < net_->linkCount(); ++j)
        links_[static_cast<std::size_t>(j)] = LinkLanes{};
    fsV_ = Lanes{};
}

void LaneBlock::StartLane(int lane, double fsV, double gain) {
    SetLaneRate(lane, fsV);
    for (int i = 0; i < net_->massCount(); ++i) {
        MassLanes& m = state_[static_cast<std::size_t>(i)];
        m.z[lane] = net_->z0(i) * gain;
        m.zPrev[lane] = (net_->z0(i) - net_->v0(i) / fsV) * gain;
    }
}

void LaneBlock::SetLaneRate(int lane, double fsV) {
    fsV_.v[lane] = fsV;
    for (int i = 0; i < net_->massCount(); ++i)
        inv_[static_cast<std::size_t>(i)].v[lane] = net_->InvMassDt2(i, fsV);
    for (int j = 0; j < net_->linkCount(); ++j) {
        LinkLanes& l = links_[static_cast<std::size_t>(j)];
        l.negK[lane] = net_->NegKTotal(j, fsV);
        l.zRate[lane] = net_->ZRate(j, fsV);
    }
}

void LaneBlock::SetLanePosition(int lane, int i, double z) {
    MassLanes& m = state_[static_cast<std::size_t>(i)];
    m.z[lane] = z;
    m.zPrev[lane] = z;
}

void LaneBlock::Run(int frames, VoiceInput* inputs, double* outLeft, double* outRight) {
    RunLanes(*net_, fsV_.v, state_.data(), force_.data(), inv_.data(), links_.data(), frames,
             inputs, outLeft, outRight);
}

} // namespace kymata
