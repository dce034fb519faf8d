// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the voices of one model share: the network's topology and the constants
// from which a voice's per-sample coefficients follow for any voice rate. A
// voice is the engine's recurrence run at the voice rate fsV = fs / r, which
// time-scales the network by r: per sample the stiffness acts r^2 as strongly,
// the damping r times, the curve forces r^2 and Bow reads its curve at the
// relative velocity divided by r. At fsV = fs a voice is the engine exactly.
#include "core/engine/curve_eval.h"
#include "core/engine/engine_arrays.h"
#include "core/instrument/lane_block_plan.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kymata {

// The input file as a voice reads it: one stereo 16-bit frame a sample from its
// note-on, then zeros. Frames are interleaved left, right.
struct VoiceInput {
    const std::int16_t* frames = nullptr;
    std::int64_t count = 0;
    std::int64_t position = 0;

    // The next frame as displacements (32767 is 1 m); advances.
    void next(double& left, double& right) {
        if (position < count) {
            left = frames[2 * position] / 32767.0;
            right = frames[2 * position + 1] / 32767.0;
        } else {
            left = right = 0.0;
        }
        ++position;
    }
};

class VoiceNetwork {
public:
    // The force law of a link; unknown link types act as Hammer, as in the engine.
    enum class Law : std::uint8_t { kSpring, kEnergy, kHammer, kBow, kGum };

    struct LinkRow {
        std::int32_t a = 0; // first mass (massB when reverse is 1)
        std::int32_t b = 0;
        Law law = Law::kSpring;
        double stiffness = 0.0;  // N/m
        double damping = 0.0;    // 10^-9 N*s/m, as in the model
        std::int32_t curve = -1; // into curves() for Bow and Gum
    };
    // Consecutive links of one law, in table order: the step walks these so that
    // every mass sums its forces in link order, as the engine does.
    struct Run {
        Law law;
        std::int32_t first;
        std::int32_t end;
    };

    // Copies model and settings; refuses what EngineArrays::loadModel refuses
    // (too many masses or links, an index naming no mass), and leaves the
    // network empty then.
    LoadResult build(const Model& model, const SettingsBlock& settings);

    int massCount() const { return static_cast<int>(z0_.size()); }
    int linkCount() const { return static_cast<int>(links_.size()); }
    // inputLeft, inputRight, outputLeft, outputRight, faderLeft, faderRight.
    const std::array<std::int32_t, 6>& io() const { return io_; }

    // Initial displacement (m) and velocity (m/s) of mass i.
    double z0(int i) const { return z0_[index(i)]; }
    double v0(int i) const { return v0_[index(i)]; }
    // invMassDt2 of mass i at voice rate fsV, with the engine's arithmetic.
    double invMassDt2(int i, double fsV) const {
        const double m = m_[index(i)];
        if (ground_[index(i)]) return 0.0;
        const double fsSquared = fsV * fsV;
        return 1.0 / (fsSquared * m * 1e-9);
    }
    // zRate and -kTotal of link j at voice rate fsV, with the engine's arithmetic.
    double zRate(int j, double fsV) const { return fsV * links_[index(j)].damping * 1e-9; }
    double negKTotal(int j, double fsV) const {
        return -(zRate(j, fsV) + links_[index(j)].stiffness);
    }
    // The engine's Bow force per sample, -d Bow(fs d), is a friction of
    // v Bow(v) / fs: a voice at rate fsV scales it by fsV / the model's own
    // rate, so that the bow grips as the model was drawn at every note. 1
    // until setBowRate() names that rate.
    double bowScale(double fsV) const { return bowRate_ > 0.0 ? fsV / bowRate_ : 1.0; }
    void setBowRate(double fs) { bowRate_ = fs; }
    // Whether a fader may move mass i: it moves, and it is no input mass.
    bool faderMovable(int i) const;

    // How four voices of this network are stepped together in lanes.
    const LaneBlockPlan& lanePlan() const { return lanePlan_; }

    const std::vector<LinkRow>& links() const { return links_; }
    const std::vector<Run>& runs() const { return runs_; }
    const std::vector<CurveTable>& curves() const { return curves_; }

private:
    static std::size_t index(int i) { return static_cast<std::size_t>(i); }

    std::array<std::int32_t, 6> io_{};
    std::vector<double> z0_, v0_, m_;
    std::vector<std::uint8_t> ground_; // fixed or of weight 0
    std::vector<LinkRow> links_;
    std::vector<Run> runs_;
    std::vector<CurveTable> curves_;
    LaneBlockPlan lanePlan_;
    double bowRate_ = 0.0;
};

} // namespace kymata
