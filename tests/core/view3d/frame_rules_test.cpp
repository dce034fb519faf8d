// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/view3d/frame_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace kymata {
namespace {

// Pins the texts, sizes and colours a frame is drawn with. Tables pair inputs with exact results:
// a label joins prefix, signed three-decimal value, unit and, where needed, a power-of-ten factor.
// The size, pen and colour checks then cover limits, rounding and masses that hold two roles at
// once.
struct LabelCase {
    const char* prefix;
    double value;
    const char* suffix;
    const char* text;
};

TEST(FrameRules, LabelTexts) {
    const LabelCase cases[] = {
        {"z=", 2e-3, "m", "z=+0.002m"},
        {"z=", 2e-4, "m", "z=+0.200m*1e-3"},
        {"f=", 2500, "N", "f=+2.500N*1e3"},
        {"dv=", -0.5, "m/s", "dv=-0.500m/s"},
        {"Z-Zoom=", 100, "", "Z-Zoom=+100.000"},
        {"z=", 0.0, "m", "z=+0.000m"},
        {"z=", -0.0, "m", "z=+0.000m"},
        {"f=", -123456.0, "N", "f=-123.456N*1e3"},
        {"Time=", 1.0000453514739229, "s", "Time=+1.000s"},
        {"x=", 1e7, "", "x=+10.000*1e6"},
        {"x=", -2e-7, "m", "x=-0.200m*1e-6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelText(c.prefix, c.value, c.suffix), c.text);
    // Not-a-number and infinity stay readable instead of an undefined exponent.
    EXPECT_EQ(LabelText("f=", std::numeric_limits<double>::infinity(), "N"), "f=+infN");
}

TEST(FrameRules, SizeRules) {
    // 0 and 1 give the same 0.7, so light masses meet a floor instead of shrinking away.
    EXPECT_DOUBLE_EQ(MassSizeFactor(0), 0.7);
    EXPECT_DOUBLE_EQ(MassSizeFactor(300), 2.0);
    EXPECT_DOUBLE_EQ(MassSizeFactor(30), 1.0);
    EXPECT_DOUBLE_EQ(MassSizeFactor(1), 0.7);

    // A bow link keeps width 1 at the stiffness that gives a plain link 5, and zero or negative
    // stiffness still gets a visible pen.
    struct {
        double k;
        bool bow;
        int width;
    } const pens[] = {{0.3, false, 1}, {30, false, 5}, {0, false, 1},   {-4, false, 1},
                      {30, true, 1},   {3, false, 3},  {0.01, false, 1}};
    for (const auto& p : pens)
        EXPECT_EQ(LinkPenWidth(p.k, p.bow), p.width) << p.k;

    EXPECT_EQ(Clip255(127.5), 128);
    // The sign is dropped before rounding, and ties go to even: -126.5 gives 126, 127.5 gives 128.
    EXPECT_EQ(Clip255(-126.5), 126);
    EXPECT_EQ(Clip255(255.0), 255);
    EXPECT_EQ(Clip255(-1e9), 255);
    EXPECT_EQ(Clip255(0.255), 0);
}

TEST(FrameRules, MassColoursByRole) {
    MassRoles roles;
    roles.inputLeft = 1;
    roles.inputRight = 9;
    roles.outputLeft = 2;
    roles.outputRight = 1;
    roles.faderLeft = 2;
    roles.faderRight = 3;
    EXPECT_EQ(MassRoleColour(0, roles), (Rgb{0, 0, 0}));
    EXPECT_EQ(MassRoleColour(1, roles), (Rgb{255, 0, 255}));   // inputLeft + outputRight
    // Index 3 has faderRight alone and is grey; here outputLeft raises red to 255 and leaves the
    // other channels at 192.
    EXPECT_EQ(MassRoleColour(2, roles), (Rgb{255, 192, 192})); // faderLeft + outputLeft
    EXPECT_EQ(MassRoleColour(3, roles), (Rgb{192, 192, 192}));
    EXPECT_EQ(MassRoleColour(9, roles), (Rgb{0, 0, 255}));
}

} // namespace
} // namespace kymata
