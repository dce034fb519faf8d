// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/voice_network.h"

namespace kymata {

namespace {

// Turns a model and its marker indices into the tables that voices step from. build() checks the
// counts and indices before it fills any table, then copies the masses and converts the links in
// order, with LawOf() choosing each force law. The lane plan comes last because it is built from
// this finished network.
VoiceNetwork::Law LawOf(std::uint8_t type) {
    switch (type) {
    case kLinkNorm:
        return VoiceNetwork::Law::kSpring;
    case kLinkEnergy:
        return VoiceNetwork::Law::kEnergy;
    case kLinkBow:
        return VoiceNetwork::Law::kBow;
    case kLinkGum:
        return VoiceNetwork::Law::kGum;
    default:
        return VoiceNetwork::Law::kHammer;
    }
}

} // namespace

// The reset also clears the bow rate, so setBowRate() has to be called after build(), not before.
LoadResult VoiceNetwork::build(const Model& model, const SettingsBlock& settings) {
    *this = VoiceNetwork();
    const int masses = model.masses.count();
    const int links = model.links.count();
    const std::array<std::int32_t, 6> io = settings.markerIndices();
    auto named = [masses](int i) { return i >= 0 && i < masses; };
    if (masses > EngineArrays::kMassCapacity) return LoadResult::kTooManyMasses;
    if (links > EngineArrays::kLinkCapacity) return LoadResult::kTooManyLinks;
    for (const Link& l : model.links)
        if (!named(l.massA) || !named(l.massB)) return LoadResult::kBadMassIndex;
    // A model without masses passes only if all six markers are 0.
    for (std::int32_t i : io)
        if (masses > 0 ? !named(i) : i != 0) return LoadResult::kBadMassIndex;

    io_ = io;
    for (const Mass& m : model.masses) {
        z0_.push_back(0.001 * m.z0);
        v0_.push_back(m.v0);
        m_.push_back(m.m);
        // Weight 0 counts as grounded, which keeps invMassDt2() from dividing by zero.
        ground_.push_back(m.fixed == 1 || m.m == 0.0 ? 1 : 0);
    }
    for (const Link& l : model.links) {
        LinkRow row;
        // The order matters to Hammer, which compares a with b to decide whether it acts.
        row.a = l.reverse == 1 ? l.massB : l.massA;
        row.b = l.reverse == 1 ? l.massA : l.massB;
        row.law = LawOf(l.linkType);
        row.stiffness = l.stiffness;
        row.damping = l.damping;
        if (row.law == Law::kBow || row.law == Law::kGum) {
            row.curve = static_cast<std::int32_t>(curves_.size());
            curves_.push_back(row.law == Law::kBow ? ScaleBowCurve(l.curve)
                                                   : ScaleGumCurve(l.curve));
        }
        const auto j = static_cast<std::int32_t>(links_.size());
        // A run grows while the law stays the same: Spring, Spring, Bow, Spring gives the ranges
        // [0,2), [2,3) and [3,4).
        if (runs_.empty() || runs_.back().law != row.law)
            runs_.push_back({row.law, j, j + 1});
        else
            runs_.back().end = j + 1;
        links_.push_back(row);
    }
    lanePlan_.build(*this);
    return LoadResult::kOk;
}

bool VoiceNetwork::faderMovable(int i) const {
    if (i < 0 || i >= massCount()) return false;
    // Input masses are refused because ScalarVoice::run() overwrites their displacement at every
    // frame.
    if (i == io_[EngineArrays::kInputLeft] || i == io_[EngineArrays::kInputRight]) return false;
    return ground_[index(i)] == 0;
}

} // namespace kymata
