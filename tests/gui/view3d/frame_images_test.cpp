// SPDX-License-Identifier: GPL-3.0-or-later
// The frame drawn from stamps is the frame the engine's own line and glyph
// calls draw, pixel for pixel, and both are the frames stored from the version
// that drew every line and glyph directly.
#include "tests/gui/view3d/frame_scene.h"

#include <QString>
#include <gtest/gtest.h>

#include <string>

namespace kymata {
namespace {

using testing::FrameScene;

// Empty when the images are the same; else how many pixels differ and the first.
std::string Difference(const QImage& got, const QImage& want) {
    if (got.size() != want.size()) return "the sizes differ";
    const QImage a = got.convertToFormat(QImage::Format_RGB32);
    const QImage b = want.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (count++ == 0)
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first;
}

class FrameImages : public ::testing::Test {
protected:
    void SetUp() override {
        arrays = testing::RunLargestModel(settings);
        ASSERT_NE(arrays, nullptr);
    }
    // The frame drawn both ways; the stamped one must have used stamps.
    QImage Both(const FrameScene& scene, QImage* direct) {
        FramePainter stamped;
        const QImage image = testing::PaintScene(stamped, *arrays, settings, scene);
        if (scene.showMasses) {
            EXPECT_GT(stamped.lastFrameCounts().stampedSpheres, 0) << scene.name;
        }
        FramePainter plain;
        plain.setDirectDrawing(true);
        *direct = testing::PaintScene(plain, *arrays, settings, scene);
        EXPECT_EQ(plain.lastFrameCounts().stampedSpheres + plain.lastFrameCounts().stampedLabels,
                  0);
        return image;
    }

    SettingsBlock settings;
    std::unique_ptr<EngineArrays> arrays;
};

TEST_F(FrameImages, BothWaysDrawTheStoredFrames) {
    for (const FrameScene& scene : testing::kStoredScenes) {
        const QString path = QStringLiteral(KYMATA_SOURCE_DIR "/tests/gui/view3d/data/") +
                             QString::fromLatin1(scene.name) + QStringLiteral(".png");
        const QImage stored(path);
        ASSERT_FALSE(stored.isNull()) << "stored frame missing: " << scene.name;
        QImage direct;
        const QImage stamped = Both(scene, &direct);
        EXPECT_EQ(Difference(stamped, stored), "") << scene.name << ", stamped";
        EXPECT_EQ(Difference(direct, stored), "") << scene.name << ", drawn directly";
    }
}

// With Show Data the labels come in, whose glyphs depend on the fonts at hand:
// these frames are compared between the two ways only.
TEST_F(FrameImages, StampedLabelsAreTheDirectlyDrawnLabels) {
    const FrameScene scenes[] = {
        {"data_whole_plate", 800, 600, 0.55, -10, 5, 0, 0, true, true, true},
        {"data_beyond_the_edges", 400, 300, 0.8, 25, -20, 35, 20, true, true, true},
        {"data_without_masses", 640, 480, 1.0, 40, 30, -60, 10, false, false, true},
    };
    for (const FrameScene& scene : scenes) {
        QImage direct;
        const QImage stamped = Both(scene, &direct);
        EXPECT_EQ(Difference(stamped, direct), "") << scene.name;
    }
}

// A scaled painter (a high-density screen) gets no stamps, as whole device
// pixels no longer follow whole logical ones; the frame is drawn directly.
TEST_F(FrameImages, ScaledPainterDrawsDirectly) {
    FramePainter painter;
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter p(&image);
    p.scale(2, 2);
    FrameView view;
    view.xc = 100;
    view.yc = 75;
    view.showData = true;
    painter.PaintFrame(p, view, *arrays, FrameReadout{}, settings);
    EXPECT_EQ(painter.lastFrameCounts().stampedSpheres, 0);
    EXPECT_EQ(painter.lastFrameCounts().stampedLabels, 0);
    EXPECT_GT(painter.lastFrameCounts().directSpheres, 0);
}

} // namespace
} // namespace kymata
