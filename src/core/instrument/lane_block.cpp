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

[[gnu::always_inline]] inline V4 Load(const double* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store(double* p, V4 v) {
    std::memcpy(p, &v, sizeof v);
}

using Law = VoiceNetwork::Law;

// The contribution of a link that exerts no force: adding -0.0 leaves every
// sum exactly as it was (the sign of a zero sum too), as skipping it would.
constexpr double kNoForce = -0.0;

// The forces of the links first .. end - 1, all of force law L, on their two
// ends: each link writes the force on each end to its own pair of slots.
template <Law L>
[[gnu::always_inline]] inline void
LinkForces(int first, int end, const VoiceNetwork::LinkRow* rows, const CurveTable* curves,
           const double* fsV, const LaneBlock::MassLanes* st, LaneBlock::Lanes* slot,
           const LaneBlock::LinkLanes* coef) {
    for (int j = first; j < end; ++j) {
        const int a = rows[j].a, b = rows[j].b;
        const V4 za = Load(st[a].z), zb = Load(st[b].z);
        const V4 dz = za - zb;
        const V4 dzp = Load(st[a].zPrev) - Load(st[b].zPrev);
        V4 onA, onB;
        if constexpr (L == Law::kBow) {
            const V4 d = dz - dzp;
            const V4 v = Load(fsV) * d;
            const CurveTable& t = curves[rows[j].curve];
            const V4 bow = {EvalBow(t, v[0]), EvalBow(t, v[1]), EvalBow(t, v[2]), EvalBow(t, v[3])};
            onA = -d * bow;
            onB = -onA;
        } else if constexpr (L == Law::kGum) {
            const CurveTable& t = curves[rows[j].curve];
            const V4 c = {EvalGum(t, dz[0]), EvalGum(t, dz[1]), EvalGum(t, dz[2]),
                          EvalGum(t, dz[3])};
            const V4 zRate = Load(coef[j].zRate);
            onA = -(c + zRate) * dz + zRate * dzp;
            onB = -onA;
        } else {
            const V4 f = Load(coef[j].negK) * dz + Load(coef[j].zRate) * dzp;
            onA = L == Law::kEnergy ? -f : f;
            onB = L == Law::kEnergy ? f : -f;
            if constexpr (L == Law::kHammer) {
                const V4i apart = za > zb;
                const V4 none = {kNoForce, kNoForce, kNoForce, kNoForce};
                onA = apart ? none : onA;
                onB = apart ? none : onB;
            }
        }
        Store(slot[2 * j].v, onA);
        Store(slot[2 * j + 1].v, onB);
    }
}

// zNew = 2 z - zPrev + invMassDt2 * force for the masses order[first .. end - 1],
// each with degree link ends (ends, degree a mass) whose slots it sums in
// link order; above 1.0e7 set to 1.0e7, below -1.0e7 or not a number to -1.0e7.
// Degree is a template argument for the common small degrees so the sums unroll.
template <int Degree>
[[gnu::always_inline]] inline void
IntegrateMasses(int degree, int first, int end, const std::int32_t* order, const std::int32_t* ends,
                const LaneBlock::Lanes* slot, const LaneBlock::Lanes* inv,
                LaneBlock::MassLanes* st) {
    const int n = Degree >= 0 ? Degree : degree;
    const V4 two = {2.0, 2.0, 2.0, 2.0};
    const V4 limit = {1.0e7, 1.0e7, 1.0e7, 1.0e7};
    for (int p = first; p < end; ++p, ends += n) {
        const int i = order[p];
        V4 force = {0.0, 0.0, 0.0, 0.0};
        for (int k = 0; k < n; ++k)
            force += Load(slot[ends[k]].v);
        const V4 z = Load(st[i].z);
        V4 zNew = two * z - Load(st[i].zPrev) + Load(inv[i].v) * force;
        zNew = zNew > limit ? limit : zNew;
        zNew = zNew >= -limit ? zNew : -limit; // not-a-number too
        Store(st[i].zPrev, z);
        Store(st[i].z, zNew);
    }
}

// One step of the four lanes, as ScalarVoice::Step lane by lane: every mass
// sums the slots of its link ends in link order, which is exactly the
// scattered sum of the plain step, without its chain of stores and reloads.
[[gnu::always_inline]] inline void StepLanes(const VoiceNetwork& net, const double* fsV,
                                             LaneBlock::MassLanes* st, LaneBlock::Lanes* slot,
                                             const LaneBlock::Lanes* inv,
                                             const LaneBlock::LinkLanes* coef) {
    const VoiceNetwork::LinkRow* rows = net.links().data();
    const CurveTable* curves = net.curves().data();
    for (const VoiceNetwork::Run& run : net.runs()) {
        switch (run.law) {
        case Law::kSpring:
            LinkForces<Law::kSpring>(run.first, run.end, rows, curves, fsV, st, slot, coef);
            break;
        case Law::kEnergy:
            LinkForces<Law::kEnergy>(run.first, run.end, rows, curves, fsV, st, slot, coef);
            break;
        case Law::kHammer:
            LinkForces<Law::kHammer>(run.first, run.end, rows, curves, fsV, st, slot, coef);
            break;
        case Law::kBow:
            LinkForces<Law::kBow>(run.first, run.end, rows, curves, fsV, st, slot, coef);
            break;
        case Law::kGum:
            LinkForces<Law::kGum>(run.first, run.end, rows, curves, fsV, st, slot, coef);
            break;
        }
    }
    const std::int32_t* order = net.byDegree().data();
    const std::int32_t* ends = net.endsByDegree().data();
    for (const VoiceNetwork::DegreeRun& run : net.degreeRuns()) {
        switch (run.degree) {
        case 0:
            IntegrateMasses<0>(0, run.first, run.end, order, ends, slot, inv, st);
            break;
        case 1:
            IntegrateMasses<1>(1, run.first, run.end, order, ends, slot, inv, st);
            break;
        case 2:
            IntegrateMasses<2>(2, run.first, run.end, order, ends, slot, inv, st);
            break;
        case 3:
            IntegrateMasses<3>(3, run.first, run.end, order, ends, slot, inv, st);
            break;
        case 4:
            IntegrateMasses<4>(4, run.first, run.end, order, ends, slot, inv, st);
            break;
        default:
            IntegrateMasses<-1>(run.degree, run.first, run.end, order, ends, slot, inv, st);
            break;
        }
        ends += static_cast<std::ptrdiff_t>(run.degree) * (run.end - run.first);
    }
}

KYMATA_LANE_CLONES void RunLanes(const VoiceNetwork& net, const double* fsV,
                                 LaneBlock::MassLanes* st, LaneBlock::Lanes* slots,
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
        StepLanes(net, fsV, st, slots, inv, coef);
        std::memcpy(outLeft + LaneBlock::kLanes * n, outL.z, sizeof outL.z);
        std::memcpy(outRight + LaneBlock::kLanes * n, outR.z, sizeof outR.z);
    }
}

} // namespace

LaneBlock::LaneBlock()
    : state_(EngineArrays::kMassCapacity), inv_(EngineArrays::kMassCapacity),
      slots_(2 * EngineArrays::kLinkCapacity), links_(EngineArrays::kLinkCapacity) {}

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
    RunLanes(*net_, fsV_.v, state_.data(), slots_.data(), inv_.data(), links_.data(), frames,
             inputs, outLeft, outRight);
}

} // namespace kymata
