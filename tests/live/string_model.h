// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small plucked string prepared for live play: two free masses between
// fixed ones, the first displaced, both heard; stiffness sets the pitch.
#include "core/instrument/instrument_model.h"
#include "core/model/link.h"
#include "core/model/mass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kymata::testing {

inline std::unique_ptr<InstrumentModel> LiveStringModel(double stiffness, double rate) {
    Model model;
    SettingsBlock settings;
    model.masses.insert(NewMass(0, 0, true));
    Mass a = NewMass(40, 0, false);
    a.z0 = 2.0;
    model.masses.insert(a);
    model.masses.insert(NewMass(80, 0, false));
    model.masses.insert(NewMass(120, 0, true));
    for (int i = 0; i < 3; ++i) {
        Link l = NewLink(i, i + 1, settings.defaultCurve);
        l.stiffness = stiffness;
        model.links.insert(l);
    }
    settings.outputLeft = 1;
    settings.outputRight = 2;
    std::string error;
    auto prepared = InstrumentModel::prepare(model, settings, "", rate, InstrumentOptions{}, error);
    EXPECT_NE(prepared, nullptr) << error;
    return prepared;
}

} // namespace kymata::testing
