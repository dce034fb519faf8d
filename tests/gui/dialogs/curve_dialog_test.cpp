// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/curve_dialog.h"
#include "gui/dialogs/curve_edit.h"
#include "gui/dialogs/curve_plot.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kymata {
namespace {

// Checks the curve editor from its arithmetic up to the whole dialog. The first tests take a curve
// of seven points through plain functions: points become plot pixels and back, a drag holds a
// point between its neighbours, and mirroring copies the right half onto the left. The later ones
// work the dialog with button clicks and mouse events, compare its working curve and read single
// pixels of the painted plot. Point numbers passed to and returned by the functions start at 1
// while the array starts at 0, and number 0 means no point.
Curve Points(std::array<CurvePoint, 7> points, int mirror = 0) {
    Curve c;
    c.points = points;
    c.mirror = static_cast<std::int16_t>(mirror);
    return c;
}

// The origin lies at pixel (160, 75); 100 units are 140 pixels across and 55 pixels up, with
// screen y growing downwards. For (10, 50) that is 14 to the right and 27.5 up; the half goes to
// the even 28, which gives (174, 47).
TEST(CurvePixels, PointToPixelRoundsToNearestEven) {
    struct Case {
        int x, y;
        QPoint pixel;
    } cases[] = {
        {0, 0, {160, 75}},   {99, 100, {299, 20}}, {-99, -100, {21, 130}},
        {10, 50, {174, 47}}, {0, 10, {160, 69}},   {0, 30, {160, 59}}, // 5.5 -> 6, 16.5 -> 16
        {-100, 0, {20, 75}}, {100, 0, {300, 75}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurvePointToPixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
}

// The same scale backwards, then x is limited to -99..99 and y to -100..100. Pixel (174, 47) is 28
// above the axis and 28 / 0.55 is 50.9, so y becomes 51 although the point (10, 50) maps to that
// very pixel.
TEST(CurvePixels, PixelToPointIsLimitedToThePlot) {
    struct Case {
        QPoint pixel;
        int x, y;
    } cases[] = {
        {{160, 75}, 0, 0},      {{300, 20}, 99, 100},    {{500, -40}, 99, 100},
        {{20, 130}, -99, -100}, {{-30, 400}, -99, -100}, {{174, 47}, 10, 51},
    };
    for (const Case& c : cases) {
        const CurvePoint p = PixelToCurvePoint(c.pixel);
        EXPECT_EQ(p.x, c.x) << c.pixel.x() << "," << c.pixel.y();
        EXPECT_EQ(p.y, c.y) << c.pixel.x() << "," << c.pixel.y();
    }
}

TEST(CurvePixels, EveryXSurvivesTheWayToAPixelAndBack) {
    // A point grabbed and moved onto its own pixel must keep its x.
    for (int x = -99; x <= 99; ++x)
        EXPECT_EQ(PixelToCurvePoint(CurvePointToPixel(x, 0)).x, x) << x;
}

TEST(CurveDrag, PointIsHeldBetweenItsNeighbours) {
    struct Case {
        int k;
        QPoint to;
        int x, y;
    } cases[] = {
        {3, {0, 75}, -49, 0},      // left neighbour at -50
        {3, {310, 75}, -1, 0},     // right neighbour at 0
        {4, {174, 20}, 9, 100},    // right neighbour at 10, top edge
        {1, {-50, 75}, -99, 0},    // plot edge, no left neighbour
        {7, {400, 140}, 99, -100}, // never 100
        {5, {174, 47}, 10, 51},    // free movement inside the limits
    };
    // Each case starts from a new default curve, so the limits come from unmoved neighbours. A
    // point must stay at least one unit away from them: with the left neighbour at -50, a drag to
    // the far left stops at -49.
    for (const Case& c : cases) {
        Curve curve = DefaultCurve();
        DragCurvePoint(curve, c.k, c.to);
        EXPECT_EQ(curve.points[c.k - 1], (CurvePoint{std::int16_t(c.x), std::int16_t(c.y)}))
            << "point " << c.k;
        // A drag may push against its neighbours but must not move them.
        for (int i = 0; i < 7; ++i) {
            if (i != c.k - 1) {
                EXPECT_EQ(curve.points[i], DefaultCurve().points[i]);
            }
        }
    }
}

TEST(CurveMirror, RightHalfDrivesTheLeftHalf) {
    // Points pair up as 1 with 7, 2 with 6 and 3 with 5. The left one takes the right one's y and
    // negated x, so (60, 50) turns point 1 into (-60, 50). Point 4 has no partner: it goes to x =
    // 0 and keeps its y.
    Curve curve = Points({{{-60, 1}, {-40, 2}, {-20, 3}, {5, 4}, {20, 30}, {40, 40}, {60, 50}}}, 1);
    ApplyMirror(curve);
    EXPECT_EQ(curve,
              Points({{{-60, 50}, {-40, 40}, {-20, 30}, {0, 4}, {20, 30}, {40, 40}, {60, 50}}}, 1));

    // Pairs whose right point is not right of the axis are left alone.
    Curve partly =
        Points({{{-90, 1}, {-80, 2}, {-70, 3}, {-60, 4}, {-50, 5}, {-40, 6}, {30, 7}}}, 1);
    ApplyMirror(partly);
    EXPECT_EQ(partly,
              Points({{{-30, 7}, {-80, 2}, {-70, 3}, {0, 4}, {-50, 5}, {-40, 6}, {30, 7}}}, 1));

    // With the flag at 0 even a centre point off the axis stays where it is.
    Curve off = DefaultCurve();
    off.points[3].x = 5;
    Curve before = off;
    ApplyMirror(off);
    EXPECT_EQ(off, before);
}

TEST(CurveMirror, DraggingALeftPointHasNoEffectWhileItsPartnerIsRight) {
    Curve curve = DefaultCurve();
    curve.mirror = 1;
    ApplyMirror(curve);
    const Curve mirrored = curve;
    // The drag applies the mirror again after moving the point, so point 2 is overwritten from
    // point 6 at once.
    DragCurvePoint(curve, 2, QPoint(100, 30));
    EXPECT_EQ(curve, mirrored);
    // The centre point can still move up and down; just its x is pulled back to 0.
    DragCurvePoint(curve, 4, QPoint(165, 30));
    EXPECT_EQ(curve.points[3].x, 0);
    EXPECT_EQ(curve.points[3].y, PixelToCurvePoint(QPoint(165, 30)).y);
}

TEST(CurvePick, LaterPointWinsWhereSquaresOverlap) {
    Curve curve = Points({{{-90, 0}, {-50, 0}, {-1, 0}, {0, 0}, {1, 0}, {50, 0}, {90, 0}}});
    // Pixels 159, 160 and 161 for points 3, 4 and 5.
    EXPECT_EQ(PickCurvePoint(curve, QPoint(156, 75)), 3);
    // A square reaches from 3 pixels before its point to 2 pixels after it, in both directions.
    // Pixel 157 is inside the squares of point 3 (156 to 161) and point 4 (157 to 162), and the
    // higher number wins.
    EXPECT_EQ(PickCurvePoint(curve, QPoint(157, 75)), 4);
    EXPECT_EQ(PickCurvePoint(curve, QPoint(158, 75)), 5);
    EXPECT_EQ(PickCurvePoint(curve, QPoint(160, 72)), 5);
    EXPECT_EQ(PickCurvePoint(curve, QPoint(160, 78)), 0); // Y + 3 is outside
    EXPECT_EQ(PickCurvePoint(curve, QPoint(100, 75)), 0);
}

TEST(CurveReset, EachKindHasItsCurve) {
    // Default and Bow share the same points; the kinds differ in how the plot draws the ends of
    // the line, which LineStartsWhereTheKindSays checks.
    const Curve bowLike = DefaultCurve();
    const Curve gum =
        Points({{{-75, 75}, {-50, 50}, {-10, 10}, {0, 0}, {10, 10}, {50, 50}, {75, 75}}});
    EXPECT_EQ(ResetCurve(kCurveDefault), bowLike);
    EXPECT_EQ(ResetCurve(kCurveBow), bowLike);
    EXPECT_EQ(ResetCurve(kCurveGum), gum);
}

class CurveDialogTest : public ::testing::Test {
protected:
    void Click(CurveDialog& dialog, int id) {
        auto* button = qobject_cast<QAbstractButton*>(dialog.Control(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    // Lopsided on purpose for the mirror tests: the left points do not match the right ones and
    // point 4 is off the axis, so any mirroring shows in the result.
    Curve Sample() {
        return Points({{{-80, 10}, {-40, 20}, {-10, 30}, {5, 40}, {20, 50}, {60, 60}, {90, 70}}});
    }
};

TEST_F(CurveDialogTest, ButtonsChangeOnlyTheWorkingCopy) {
    const Curve gum = ResetCurve(kCurveGum);
    struct Case {
        int kind;
        int button;
        Curve expected;
    } cases[] = {
        {kCurveDefault, CurveDialog::kIdReset, DefaultCurve()},
        {kCurveBow, CurveDialog::kIdReset, DefaultCurve()},
        {kCurveGum, CurveDialog::kIdReset, gum},
        {kCurveGum, CurveDialog::kIdZero,
         Points({{{-80, 0}, {-40, 0}, {-10, 0}, {5, 0}, {20, 0}, {60, 0}, {90, 0}}}, 1)},
    };
    for (const Case& c : cases) {
        Curve start = Sample();
        start.mirror = 1;
        CurveDialog dialog(nullptr, start, c.kind);
        auto* mirror = qobject_cast<QCheckBox*>(dialog.Control(CurveDialog::kIdMirror));
        ASSERT_TRUE(mirror->isChecked());
        Click(dialog, c.button);
        // Reset also clears the mirror flag, while Zero keeps it and changes y alone. The x values
        // stay lopsided in the Zero case, so neither opening the dialog nor Zero applies the
        // mirror.
        EXPECT_EQ(dialog.WorkingCurve(), c.expected) << c.kind << " " << c.button;
        EXPECT_EQ(mirror->isChecked(), c.expected.mirror != 0);
        // The caller's curve still has its flag, even where Reset cleared the one in the dialog.
        EXPECT_EQ(start.mirror, 1);
    }
}

TEST_F(CurveDialogTest, ShowsTheProgramsIcon) {
    // The frame sets its own icon, not the application's: the dialog must not
    // rely on the latter.
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    CurveDialog dialog(nullptr, Sample(), kCurveBow);
    auto* icon = dialog.findChild<QLabel*>(QStringLiteral("icon_program"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
}

TEST_F(CurveDialogTest, MirrorBoxSetsTheFlagAndMirrors) {
    CurveDialog dialog(nullptr, Sample(), kCurveBow);
    Click(dialog, CurveDialog::kIdMirror);
    EXPECT_EQ(
        dialog.WorkingCurve(),
        Points({{{-90, 70}, {-60, 60}, {-20, 50}, {0, 40}, {20, 50}, {60, 60}, {90, 70}}}, 1));
    Click(dialog, CurveDialog::kIdMirror);
    EXPECT_EQ(dialog.WorkingCurve().mirror, 0);
}

TEST_F(CurveDialogTest, MouseDragsTheHitPointWithinItsLimits) {
    CurveDialog dialog(nullptr, DefaultCurve(), kCurveBow);
    dialog.show();
    CurvePlot* plot = dialog.LineWin();
    const QPoint p3 = CurvePointToPixel(-10, 50);
    // Offset (2, -3) is the last pixel inside the square at the right and top, so this also checks
    // the hit area's edge.
    QTest::mousePress(plot, Qt::LeftButton, {}, p3 + QPoint(2, -3));
    EXPECT_EQ(plot->DragPoint(), 3);
    QTest::mouseMove(plot, QPoint(5, 10));
    QTest::mouseMove(plot, QPoint(5, 0));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(5, 0));
    EXPECT_EQ(plot->DragPoint(), 0);
    // The pointer went beyond the plot at the left and top: x stops one unit right of point 2 at
    // -50, and y stops at 100.
    EXPECT_EQ(dialog.WorkingCurve().points[2], (CurvePoint{-49, 100}));

    // A press beside every square drags nothing.
    const Curve before = dialog.WorkingCurve();
    QTest::mousePress(plot, Qt::LeftButton, {}, p3 + QPoint(3, 0));
    EXPECT_EQ(plot->DragPoint(), 0);
    QTest::mouseMove(plot, QPoint(200, 100));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(dialog.WorkingCurve(), before);
}

// Colour of one plot pixel after painting.
QRgb PlotPixel(CurveDialog& dialog, QPoint at) {
    // grab() paints the widget into an image even when the dialog was never shown, so the colour
    // tests need no visible window.
    return dialog.LineWin()->grab().toImage().pixel(at);
}

TEST_F(CurveDialogTest, LineStartsWhereTheKindSays) {
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), grey = qRgb(192, 192, 192);
    // Point 1 of both reset curves lies at x = -75, pixel 55; the line before it
    // starts at x = -100 (pixel 20) for Bow and Gum only.
    struct Case {
        int kind;
        Curve curve;
        QPoint probe;
        QRgb colour;
    } cases[] = {
        {kCurveBow, DefaultCurve(), {30, 75}, white},
        {kCurveDefault, DefaultCurve(), {30, 75}, black}, // just the axis
        {kCurveGum, ResetCurve(kCurveGum), {30, 34}, white},
        {kCurveDefault, ResetCurve(kCurveGum), {30, 34}, grey},
        {kCurveBow, DefaultCurve(), {290, 75}, white}, // on to x = 100
        {kCurveDefault, DefaultCurve(), {290, 75}, black},
    };
    // The probes at x = 30 lie between the plot edge at 20 and point 1 at 55. For the Gum curve
    // point 1 is (-75, 75), 41 pixels above the axis, which makes the level lead-in run at pixel
    // row 34.
    for (const Case& c : cases) {
        CurveDialog dialog(nullptr, c.curve, c.kind);
        EXPECT_EQ(PlotPixel(dialog, c.probe), c.colour) << c.kind << " at " << c.probe.x();
    }
}

TEST_F(CurveDialogTest, MirroredSquaresLeftOfTheAxisAreNotDrawn) {
    Curve curve = DefaultCurve();
    // The top left pixel of point 3's square: the point is at (146, 47), so the corner is (143,
    // 44).
    const QPoint corner = CurvePointToPixel(-10, 50) - QPoint(3, 3);
    for (int mirror : {0, 1}) {
        curve.mirror = static_cast<std::int16_t>(mirror);
        CurveDialog dialog(nullptr, curve, kCurveDefault);
        EXPECT_EQ(PlotPixel(dialog, corner) == qRgb(0, 0, 0), mirror == 0);
        const QPoint right = CurvePointToPixel(10, 50) - QPoint(3, 3);
        EXPECT_EQ(PlotPixel(dialog, right), qRgb(0, 0, 0));
    }
}

TEST_F(CurveDialogTest, OkCopiesTheCurveAndCancelLeavesIt) {
    for (bool ok : {true, false}) {
        Curve curve = Sample();
        testing::ModalAnswer answer;
        answer.OnDialog([ok](QWidget* modal) {
            auto* dialog = qobject_cast<CurveDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            qobject_cast<QPushButton*>(dialog->Control(CurveDialog::kIdZero))->click();
            qobject_cast<QPushButton*>(
                dialog->Control(ok ? CurveDialog::kIdOk : CurveDialog::kIdCancel))
                ->click();
        });
        // Zero is clicked before either closing button, so a Cancel that leaked the working copy
        // would show up as y values of 0.
        EXPECT_EQ(EditCurve(nullptr, curve, kCurveGum), ok);
        Curve expected = Sample();
        if (ok)
            for (CurvePoint& p : expected.points)
                p.y = 0;
        EXPECT_EQ(curve, expected);
    }
}

} // namespace
} // namespace kymata
