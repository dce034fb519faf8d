// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli info and modes name the pitch a listener hears, and say which
// modes sound.
#include "core/analysis/modes.h"
#include "core/analysis/notes.h"
#include "tests/cli/cli_render_fixture.h"
#include "tests/support/test_models.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kymata {
namespace {

using testing::MakeLink;
using testing::MakeMass;

class CliPitchTest : public testing::CliRenderTest {
protected:
    testing::CliRun Run(const std::vector<std::string>& args) {
        return testing::RunCli(args, ".", Env());
    }
};

TEST_F(CliPitchTest, InfoAndModesNameTheModesAListenerHears) {
    // Two masses between posts, started against each other: only the upper
    // mode sounds.
    Model model;
    SettingsBlock settings;
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 0.0, 0.0, true));
    model.masses.insert(MakeMass(30.0, 1.0, 0.0));
    model.masses.insert(MakeMass(30.0, -1.0, 0.0));
    model.links.insert(MakeLink(0, 2, kLinkNorm, 1.0, 10.0));
    model.links.insert(MakeLink(2, 3, kLinkNorm, 1.0, 10.0));
    model.links.insert(MakeLink(3, 1, kLinkNorm, 1.0, 10.0));
    settings.setMarkerIndices({0, 1, 2, 2, 0, 0});
    Save("pair.kym", model, settings);
    const ModeAnalysis modes = AnalyseHeardModes(model, settings, 22050);
    ASSERT_EQ(modes.frequenciesHz.size(), 2u);

    testing::CliRun r = Run({"modes", "pair.kym"});
    ASSERT_EQ(r.status, 0) << r.err;
    char expected[96];
    std::snprintf(expected, sizeof expected, "%.4f\n%.4f heard\n", modes.frequenciesHz[0],
                  modes.frequenciesHz[1]);
    EXPECT_EQ(r.out, expected);

    r = Run({"info", "pair.kym"});
    std::snprintf(expected, sizeof expected,
                  "Hz, %s (the lowest mode heard; the lowest, %.2f Hz, is not)\n",
                  NoteWithCents(modes.frequenciesHz[1]).c_str(), modes.frequenciesHz[0]);
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;

    // The rubber band's Gum links ring far above their linear pitch.
    r = Run({"info", std::string(KYMATA_SOURCE_DIR) + "/examples/rubber-band.kym"});
    EXPECT_NE(r.out.find(" (measured from a render)\n"), std::string::npos) << r.out;
}

} // namespace
} // namespace kymata
