// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/hit_test.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

// Masses 0 and 1 overlap at (100, 100); mass 2 is heavy (hit box 16 each way).
Model Sample() {
    Model model;
    model.masses.insert(NewMass(100, 100, false));
    model.masses.insert(NewMass(104, 100, false));
    Mass heavy = NewMass(200, 100, false);
    heavy.m = 300;
    model.masses.insert(heavy);
    model.links.insert(NewLink(0, 2, DefaultCurve())); // handle around (150, 100)
    model.links.insert(NewLink(2, 7, DefaultCurve())); // names a missing mass
    TextElement text = NewTextElement(300, 300);
    text.width = 20;
    text.height = 10;
    model.texts.insert(text);
    return model;
}

TEST(HitTest, FindsTheFirstElementUnderAClick) {
    const Model model = Sample();
    struct Case {
        int x, y;
        int mass, link, text;
    } cases[] = {
        {100, 100, 0, -1, -1},                          // the older of two overlapping masses wins
        {111, 100, 1, -1, -1},                          // only mass 1 reaches this far right
        {215, 100, 2, -1, -1},                          // the heavy mass's box is twice as wide
        {217, 100, -1, -1, -1}, {150, 100, -1, 0, -1},  // a link is hit at its handle ...
        {152, 102, -1, 0, -1},  {153, 100, -1, -1, -1}, // the handle square ends 3 pixels out
        {130, 100, -1, -1, -1},                         // ... not along its line
        {324, 314, -1, -1, 0},                          // a text's extent plus 5
        {325, 300, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(FindMassAt(model, c.x, c.y), c.mass);
        EXPECT_EQ(FindLinkAt(model, c.x, c.y), c.link);
        EXPECT_EQ(FindTextAt(model, c.x, c.y), c.text);
    }
}

TEST(HitTest, ALinkToAMissingMassIsNeverHit) {
    const Model model = Sample();
    for (int x = -50; x <= 400; ++x)
        EXPECT_FALSE(LinkHit(model, model.links[1], Rect{x, 0, x + 1, 400}));
}

TEST(HitTest, LinkJoinsEitherWay) {
    const Model model = Sample();
    EXPECT_TRUE(LinkJoins(model, 0, 2));
    EXPECT_TRUE(LinkJoins(model, 2, 0));
    EXPECT_FALSE(LinkJoins(model, 0, 1));
    EXPECT_FALSE(LinkJoins(model, 1, 1));
}

} // namespace
} // namespace kymata
