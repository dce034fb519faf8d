// SPDX-License-Identifier: GPL-3.0-or-later
// The numbers every reader, the engine, the board and the instrument accept.
#include "core/model/model_check.h"

#include <gtest/gtest.h>

#include <limits>

namespace kymata {
namespace {

TEST(CheckModelNumbers, AMovingMassWeighsZeroOrMoreAndIsANumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double m;
        bool fixed;
        bool accepted;
    } cases[] = {
        {30.0, false, true},
        {0.0, false, true}, // defined: the mass does not move
        {-0.0, false, true},
        {1e-300, false, true},
        {-30.0, false, false},
        {std::numeric_limits<double>::quiet_NaN(), false, false},
        {inf, false, false},
        {-inf, false, false},
        // A fixed mass's weight is never used.
        {-30.0, true, true},
        {std::numeric_limits<double>::quiet_NaN(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "m = " << c.m << (c.fixed ? ", fixed" : ""));
        Model model;
        model.masses.insert(NewMass(0, 0, true));
        Mass mass = NewMass(20, 0, c.fixed);
        mass.m = c.m;
        model.masses.insert(mass);
        std::string error;
        EXPECT_EQ(CheckModelNumbers(model, &error), c.accepted);
        EXPECT_EQ(error, c.accepted ? "" : "Mass 1: m must be 0 or a positive number");
    }
}

} // namespace
} // namespace kymata
