// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/view3d/frame_painter.h"

#include "tests/gui/view3d/frame_scene.h"

#include "core/engine/engine_arrays.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace kymata {
namespace {

constexpr int kW = 400, kH = 300;
const QRgb kGrey = qRgb(128, 128, 128);

// Two movable masses 200 px apart on one canvas row, joined by one link; with
// the initial view and centre (200, 150) they project to (100, 150) and
// (300, 150) while their z-scaled displacement rounds to 0.
struct LinkFixture {
    Model model;
    SettingsBlock settings;
    std::unique_ptr<EngineArrays> arrays = EngineArrays::allocate();
    FramePainter painter;
    FrameView view;

    explicit LinkFixture(std::uint8_t type, double stiffness = 0.3, double damping = 0.0) {
        model.masses.insert(NewMass(100, 150, false));
        model.masses.insert(NewMass(300, 150, false));
        Link link = NewLink(0, 1, DefaultCurve());
        link.linkType = type;
        link.stiffness = stiffness;
        link.damping = damping;
        model.links.insert(link);
        settings.renderOptions.zZoom = 1.0;
        view.xc = 200;
        view.yc = 150;
        view.showMasses = false; // nothing over the link
    }
    void Load() { ASSERT_EQ(arrays->loadModel(22050, model, settings), LoadResult::kOk); }
    QImage Paint() {
        QImage image(kW, kH, QImage::Format_RGB32);
        image.fill(kGrey);
        QPainter p(&image);
        painter.PaintFrame(p, view, *arrays, FrameReadout{}, settings);
        return image;
    }
};

struct LinkColourCase {
    const char* name;
    std::uint8_t type;
    double zA, zPrevA, zB, zPrevB;
    QRgb colour;
};

class LinkColours : public ::testing::TestWithParam<LinkColourCase> {};

TEST_P(LinkColours, MiddleOfTheLinkHasItsStateColour) {
    const auto& c = GetParam();
    LinkFixture f(c.type);
    f.Load();
    f.arrays->setPosition(0, c.zA, c.zPrevA);
    f.arrays->setPosition(1, c.zB, c.zPrevB);
    const QImage image = f.Paint();
    EXPECT_EQ(image.pixel(200, 150), c.colour)
        << std::hex << image.pixel(200, 150) << " wanted " << c.colour;
}

constexpr double kFs = 22050.0;

INSTANTIATE_TEST_SUITE_P(
    States, LinkColours,
    ::testing::Values(
        // Masses moving apart at 2000 m/s: pure red; at 1 m/s 255/1000 rounds to 0.
        LinkColourCase{"BowFast", kLinkBow, 0, -2000 / kFs, 0, 0, qRgb(255, 0, 0)},
        LinkColourCase{"BowSlow", kLinkBow, 0, -1 / kFs, 0, 0, qRgb(0, 0, 0)},
        LinkColourCase{"BowHalf", kLinkBow, 0, 0, 0, -500 / kFs, qRgb(128, 0, 0)},
        // Stretched by 0.5: 127.5 rounds to the even 128.
        LinkColourCase{"GumStretched", kLinkGum, 0.25, 0.25, -0.25, -0.25, qRgb(0, 128, 0)},
        // Second mass below the first: apart, white; touching: black.
        LinkColourCase{"HammerApart", kLinkHammer, 0.3, 0.3, 0.1, 0.1, qRgb(255, 255, 255)},
        LinkColourCase{"HammerTouching", kLinkHammer, 0.1, 0.1, 0.1, 0.1, qRgb(0, 0, 0)},
        LinkColourCase{"NormIsBlack", kLinkNorm, 0.3, 0.3, 0.1, 0.1, qRgb(0, 0, 0)},
        LinkColourCase{"EnergyIsBlack", kLinkEnergy, 0.1, 0.1, 0.3, 0.3, qRgb(0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

int DarkRunAt(const QImage& image, int x, int y) {
    int top = y, bottom = y;
    while (top > 0 && image.pixel(x, top - 1) == qRgb(0, 0, 0))
        --top;
    while (bottom + 1 < image.height() && image.pixel(x, bottom + 1) == qRgb(0, 0, 0))
        ++bottom;
    return image.pixel(x, y) == qRgb(0, 0, 0) ? bottom - top + 1 : 0;
}

TEST(FramePainter, LinkWidthFollowsItsStiffness) {
    const struct {
        double stiffness, damping;
        int width;
    } cases[] = {{0.3, 0, 1},
                 {30, 0, 5},
                 {0, 0, 1},
                 {-2, 0, 1},
                 // damping counts: 29.7 + 22050 * 13605.44 * 1e-9 = 30.0
                 {29.7, 13605.4422, 5}};
    for (const auto& c : cases) {
        LinkFixture f(kLinkNorm, c.stiffness, c.damping);
        f.Load();
        EXPECT_EQ(DarkRunAt(f.Paint(), 200, 150), c.width) << c.stiffness;
    }
}

int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    }
    return n;
}

TEST(FramePainter, MassesByRoleAndFixedMassesAlways) {
    LinkFixture f(kLinkNorm);
    f.model.links.freeAll();
    f.model.masses.insert(NewMass(200, 60, true)); // mass 2, fixed
    f.settings.inputLeft = 0;
    f.settings.outputRight = 0;
    f.settings.inputRight = 0;
    f.settings.outputLeft = 1;
    f.settings.faderLeft = 1;
    f.settings.faderRight = 1;
    f.Load();
    f.view.showMasses = true;
    QImage image = f.Paint();
    EXPECT_GT(CountColour(image, qRgb(255, 0, 255)), 10);   // input + output
    EXPECT_GT(CountColour(image, qRgb(255, 192, 192)), 10); // fader + output
    // The ground symbol. Mass 2 is at canvas y 60, depth -90, so its post runs
    // at sx = 177.5 -> 178 from sy 167.5 -> 168 down to 177.5 -> 178, where the
    // base spans sx 172 to 184 (ties to even throughout).
    EXPECT_EQ(image.pixel(178, 170), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(175, 178), qRgb(0, 0, 0)); // base line at z - 5
    EXPECT_EQ(image.pixel(181, 178), qRgb(0, 0, 0));

    f.view.showMasses = false;
    image = f.Paint();
    EXPECT_EQ(CountColour(image, qRgb(255, 0, 255)), 0);
    EXPECT_EQ(CountColour(image, qRgb(255, 192, 192)), 0);
    EXPECT_EQ(image.pixel(178, 170), qRgb(0, 0, 0)); // fixed masses stay
}

TEST(FramePainter, DataPanelLabelsAndAxesOnlyWithShowData) {
    LinkFixture f(kLinkNorm);
    f.model.links.freeAll();
    f.model.masses.freeAll();
    f.Load();
    const QRgb navy = qRgb(0, 0, 128);
    QImage image = f.Paint();
    EXPECT_EQ(CountColour(image, kGrey), kW * kH); // an empty model draws nothing

    f.view.showData = true;
    image = f.Paint();
    // Panel text in navy at the left, the axes in black from the centre: +x
    // runs right, +z (the displacement axis in the initial view) runs up.
    int panel = 0;
    for (int y = 14; y < 140; ++y) {
        for (int x = 10; x < 120; ++x)
            panel += image.pixel(x, y) == navy;
    }
    EXPECT_GT(panel, 50);
    EXPECT_EQ(image.pixel(250, 150), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(200, 100), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(212, 138), qRgb(0, 0, 0)); // +y recedes right and up

    // Every mass gets three label lines below it, also a fixed one.
    f.model.masses.insert(NewMass(300, 150, true));
    f.Load();
    image = f.Paint();
    int labels = 0;
    for (int y = 158; y < 185; ++y) {
        for (int x = 300; x < 360; ++x)
            labels += image.pixel(x, y) == navy;
    }
    EXPECT_GT(labels, 30);
    EXPECT_EQ(f.painter.lastFrameCounts().skippedLabels, 0);
}

// On the largest model the labels of crowded masses would pile up: a group
// that would cover one drawn before it is left out, so that what is drawn
// stays legible; the panel is always there.
TEST(FramePainter, CrowdedLabelsAreLeftOutNotPiledUp) {
    SettingsBlock settings;
    auto arrays = testing::RunLargestModel(settings);
    ASSERT_NE(arrays, nullptr);
    for (bool direct : {false, true}) {
        FramePainter painter;
        painter.setDirectDrawing(direct);
        const testing::FrameScene scene{"data", 800, 600, 0.55, -10, 5, 0, 0, true, true, true};
        testing::PaintScene(painter, *arrays, settings, scene);
        const auto& rooms = painter.lastLabelRooms();
        EXPECT_GT(painter.lastFrameCounts().skippedLabels, 0);
        ASSERT_GT(rooms.size(), 10u);
        EXPECT_EQ(rooms.front().topLeft(), QPoint(10, 14)); // the panel
        for (std::size_t i = 0; i < rooms.size(); ++i)
            for (std::size_t j = i + 1; j < rooms.size(); ++j)
                ASSERT_FALSE(rooms[i].intersects(rooms[j])) << i << " " << j;
    }
}

} // namespace
} // namespace kymata
