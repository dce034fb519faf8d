// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/curve_plot.h"

#include "gui/dialogs/curve_edit.h"
#include "gui/editor/label_font.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

// Paints the curve and turns mouse drags into changes of it. The curve belongs to the owner and is
// held by reference, so painting always reads its present state and a drag writes straight into
// it. A left press stores the picked point, moves pass that point and the pixel to DragCurvePoint,
// and the release clears it. Conversion between curve units and pixels is left to the curve_edit
// functions, so drawing and picking agree.
QFont SmallFont() {
    return LabelFont(10);
}

// Text with its top left corner at (x, y), as the plot places every label.
void TextAt(QPainter& painter, int x, int y, const QString& text) {
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

QString PointLabel(int kind, double value, double scale) {
    // Bow values are whole numbers padded to three places, so a y of 50 with scale 5 reads "250".
    // Others get three decimals: a Gum y of 75 with scale 0.05 reads "3.750".
    if (kind == kCurveBow) return QStringLiteral("%1").arg(value * scale, 3, 'f', 0);
    return QString::number(value * scale, 'f', 3);
}

QPoint PixelOf(int x, int y) {
    return CurvePointToPixel(x, y);
}

} // namespace

CurvePlot::CurvePlot(QWidget* parent, Curve& curve, int kind)
    : QWidget(parent), curve_(curve), kind_(kind) {
    setWindowTitle(QStringLiteral("LineWnd"));
    setObjectName(QStringLiteral("LineWnd"));
    setFixedSize(kWidth, kHeight);
    // A child widget does not fill its own background by default; without this the grey set below
    // would not appear.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
}

void CurvePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QPen black(Qt::black, 0);
    const QPen white(Qt::white, 0);
    painter.setPen(black);

    // The axes cross at (160, 75), the pixel of (0, 0), and reach to the pixels of -100 and 100
    // both ways.
    painter.drawLine(160, 20, 160, 130);
    painter.drawLine(20, 75, 300, 75);

    const auto& p = curve_.points;
    QPoint current;
    if (kind_ == kCurveBow) {
        TextAt(painter, 161, 4, QStringLiteral("Z"));
        TextAt(painter, 290, 77, QStringLiteral("dv"));
        // The line's starting place depends on the kind: Bow comes in from zero at the left edge,
        // Gum continues level from its first point's height, and the default curve starts at the
        // first point itself.
        current = PixelOf(-100, 0);
    } else if (kind_ == kCurveGum) {
        TextAt(painter, 161, 4, QStringLiteral("k"));
        TextAt(painter, 290, 77, QStringLiteral("dz"));
        current = PixelOf(-100, p[0].y);
    } else {
        current = CurvePointToPixel(p[0]);
    }

    // Set only now, so the axis letters above keep the widget's font while point values and units
    // use the small one.
    painter.setFont(SmallFont());
    painter.setBrush(Qt::white);
    for (const CurvePoint& point : p) {
        const QPoint at = CurvePointToPixel(point);
        painter.setPen(white);
        painter.drawLine(current, at);
        current = at;
        painter.setPen(black);
        // The line to the point is already drawn; with mirroring on, points left of the axis just
        // lose their square and labels, as they follow the right side.
        if (curve_.mirror != 0 && point.x < 0) continue;
        // A 6 x 6 square, its outline included, centred on the point.
        painter.drawRect(at.x() - 3, at.y() - 3, 5, 5);
        if (kind_ == kCurveBow || kind_ == kCurveGum) {
            const bool bow = kind_ == kCurveBow;
            // The y value stands 20 pixels above the point and the x value 12, so the two lines do
            // not collide.
            TextAt(painter, at.x() - 4, at.y() - 20, PointLabel(kind_, point.y, bow ? 5 : 0.05));
            TextAt(painter, at.x() - 4, at.y() - 12, PointLabel(kind_, point.x, bow ? 10 : 0.01));
        }
    }

    painter.setPen(white);
    if (kind_ == kCurveBow) {
        // Closes the curve at the right edge the way it began: Bow falls to zero, Gum stays level.
        // The default kind gets no end piece.
        painter.drawLine(current, PixelOf(100, 0));
        painter.setPen(black);
        TextAt(painter, 161, 16, QStringLiteral("Ns/m 10"));
        // Placed 4 pixels higher than the 10 before it, so that it reads as an exponent.
        TextAt(painter, 190, 12, QStringLiteral("-9"));
        TextAt(painter, 290, 89, QStringLiteral("m/s"));
    } else if (kind_ == kCurveGum) {
        painter.drawLine(current, PixelOf(100, p[6].y));
        painter.setPen(black);
        TextAt(painter, 161, 16, QStringLiteral("N/m"));
        TextAt(painter, 290, 89, QStringLiteral("m"));
    }
}

namespace {

QPoint EventPixel(const QMouseEvent* event) {
    const QPointF at = event->position();
    // Floor names the pixel the pointer is in: 10.7 is pixel 10, where rounding would give 11.
    // Left of the widget -0.5 becomes -1, which a plain cast would turn into 0.
    return QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

} // namespace

void CurvePlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The widget keeps the mouse until the release, picked point or not.
    dragPoint_ = PickCurvePoint(curve_, EventPixel(event));
}

void CurvePlot::mouseMoveEvent(QMouseEvent* event) {
    if (dragPoint_ == 0) return;
    DragCurvePoint(curve_, dragPoint_, EventPixel(event));
    update();
    // Sent for each move during a drag, even if the limits kept the point where it was.
    emit curveChanged();
}

void CurvePlot::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button must not end a drag that the left one still holds.
    if (event->button() != Qt::LeftButton) return;
    dragPoint_ = 0;
}

} // namespace kymata
