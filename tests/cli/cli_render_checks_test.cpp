// SPDX-License-Identifier: GPL-3.0-or-later
// What kymata-cli render says about a network that explodes at its rate.
#include "tests/cli/cli_render_fixture.h"

namespace kymata {
namespace {

using testing::CliRenderTest;

TEST_F(CliRenderTest, AnUnstableNetworkIsRenderedWithAWarningOrRefusedWhenStrict) {
    ASSERT_EQ(Run("render bell.kym stable.wav"), 0) << err_;
    EXPECT_EQ(err_.find("unstable"), std::string::npos) << err_;

    Model model = model_;
    model.links[0].stiffness = 1.0e6; // k / m = 3.3e13 / s^2: stable only above 2.9 MHz
    Save("stiff.kym", model, settings_);
    ASSERT_EQ(Run("render stiff.kym loud.wav"), 0) << err_;
    EXPECT_TRUE(std::filesystem::exists("loud.wav"));
    for (const char* part :
         {"kymata-cli: warning: stiff.kym: the network is unstable at 22050 Hz",
          "it needs more than 2886751 Hz", "stiffest: link 0, mass 1", "--strict"})
        EXPECT_NE(err_.find(part), std::string::npos) << part << "\n" << err_;

    EXPECT_EQ(Run("render stiff.kym strict.wav --strict"), 2);
    EXPECT_FALSE(std::filesystem::exists("strict.wav"));
    EXPECT_NE(err_.find("kymata-cli: stiff.kym: the network is unstable"), std::string::npos)
        << err_;
    EXPECT_EQ(Run("render bell.kym strict.wav --strict"), 0) << err_;
}

} // namespace
} // namespace kymata
