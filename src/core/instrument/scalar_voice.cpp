// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/scalar_voice.h"

namespace kymata {

// Advances one voice of a network sample by sample. Each step() sums the link forces into force_,
// then moves the masses by a second-order recurrence on their present and previous displacement.
// start() has to come before setRate(), step() or run(), because it sets the network pointer they
// read; it also loads the coefficients through setRate(). For each frame run() writes the two
// input masses, steps, and reads the two output masses.
ScalarVoice::ScalarVoice()
    : state_(EngineArrays::kMassCapacity), inv_(EngineArrays::kMassCapacity),
      force_(EngineArrays::kMassCapacity), links_(EngineArrays::kLinkCapacity) {}

void ScalarVoice::start(const VoiceNetwork& network, double fsV, double gain) {
    net_ = &network;
    setRate(fsV);
    for (int i = 0; i < network.massCount(); ++i) {
        MassRow& m = state_[static_cast<std::size_t>(i)];
        m.z = network.z0(i) * gain;
        // The starting velocity is stored as a position one sample back. With z0 = 0.001, v0 = 1,
        // fsV = 1000 and gain 1, zPrev is 0, and a first step without force reaches 0.002.
        m.zPrev = (network.z0(i) - network.v0(i) / fsV) * gain;
        force_[static_cast<std::size_t>(i)] = 0.0;
    }
}

void ScalarVoice::setRate(double fsV) {
    fsV_ = fsV;
    bowScale_ = net_->bowScale(fsV);
    for (int i = 0; i < net_->massCount(); ++i)
        inv_[static_cast<std::size_t>(i)] = net_->invMassDt2(i, fsV);
    for (int j = 0; j < net_->linkCount(); ++j)
        links_[static_cast<std::size_t>(j)] = {net_->negKTotal(j, fsV), net_->zRate(j, fsV)};
}

void ScalarVoice::setPosition(int i, double z) {
    // Equal z and zPrev mean no movement per sample, so the recurrence starts from rest.
    state_[static_cast<std::size_t>(i)] = {z, z};
}

void ScalarVoice::step() {
    using Law = VoiceNetwork::Law;
    const int masses = net_->massCount();
    MassRow* st = state_.data();
    double* force = force_.data();
    const LinkRow* coef = links_.data();
    const VoiceNetwork::LinkRow* rows = net_->links().data();
    const CurveTable* curves = net_->curves().data();
    for (int i = 0; i < masses; ++i)
        force[i] = 0.0;
    for (const VoiceNetwork::Run& run : net_->runs()) {
        for (int j = run.first; j < run.end; ++j) {
            const int a = rows[j].a, b = rows[j].b;
            const double dz = st[a].z - st[b].z;
            const double dzp = st[a].zPrev - st[b].zPrev;
            switch (run.law) {
            case Law::kSpring: {
                // negK already contains -zRate, so this equals -stiffness * dz - zRate * (dz -
                // dzp). With stiffness 100, zRate 10, dz 0.002 and dzp 0.001 it is -0.22 + 0.01 =
                // -0.21.
                const double f = coef[j].negK * dz + coef[j].zRate * dzp;
                force[a] += f;
                force[b] -= f;
                break;
            }
            case Law::kEnergy: {
                const double f = coef[j].negK * dz + coef[j].zRate * dzp;
                // The signs are opposite to Spring, so a displacement drives the two masses
                // further apart.
                force[a] -= f;
                force[b] += f;
                break;
            }
            case Law::kHammer: {
                // The link acts only while a is at or below b; above it, neither mass gets a
                // force.
                if (st[a].z > st[b].z) break;
                const double f = coef[j].negK * dz + coef[j].zRate * dzp;
                force[a] += f;
                force[b] -= f;
                break;
            }
            case Law::kBow: {
                // d is the relative movement in one sample, so fsV_ * d is the relative velocity
                // at which the curve is read.
                const double d = dz - dzp;
                const double f = -d * EvalBow(curves[rows[j].curve], fsV_ * d) * bowScale_;
                force[a] += f;
                force[b] -= f;
                break;
            }
            case Law::kGum: {
                const double c = EvalGum(curves[rows[j].curve], dz);
                // The stiffness comes from the curve at dz, so zRate is added here instead of
                // using negK, which holds the link's fixed stiffness.
                const double f = -(c + coef[j].zRate) * dz + coef[j].zRate * dzp;
                force[a] += f;
                force[b] -= f;
                break;
            }
            }
        }
    }
    for (int i = 0; i < masses; ++i) {
        // Grounded masses have an inv_ of 0: forces do not reach them, and one at rest stays where
        // it is.
        double zNew = 2.0 * st[i].z - st[i].zPrev + inv_[static_cast<std::size_t>(i)] * force[i];
        // The negated comparison below also catches NaN, which becomes -1.0e7 instead of spreading
        // through the links.
        if (zNew > 1.0e7)
            zNew = 1.0e7;
        else if (!(zNew >= -1.0e7))
            zNew = -1.0e7;
        st[i].zPrev = st[i].z;
        st[i].z = zNew;
    }
}

void ScalarVoice::run(int frames, VoiceInput& input, double* outLeft, double* outRight) {
    const std::array<std::int32_t, 6>& io = net_->io();
    for (int n = 0; n < frames; ++n) {
        double inL, inR;
        input.next(inL, inR);
        // Only z is overwritten: the last step moved the previous input into zPrev, so links see
        // the true change between two input frames.
        state_[static_cast<std::size_t>(io[EngineArrays::kInputLeft])].z = inL;
        state_[static_cast<std::size_t>(io[EngineArrays::kInputRight])].z = inR;
        step();
        outLeft[n] = state_[static_cast<std::size_t>(io[EngineArrays::kOutputLeft])].z;
        outRight[n] = state_[static_cast<std::size_t>(io[EngineArrays::kOutputRight])].z;
    }
}

} // namespace kymata
