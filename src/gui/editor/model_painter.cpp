// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/model_painter.h"

#include "gui/editor/bitmaps.h"
#include "gui/model/codepage.h"

#include <QFont>
#include <QFontMetrics>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kymata {

namespace {

// Reals become pixels by rounding to the nearest, ties to even. Values from a
// damaged file (not finite, far off the canvas) are kept inside int range.
int Px(double v) {
    // Draws a model from back to front: PaintModel prepares the painter and runs through texts,
    // links, masses and markers, so later ones lie over earlier ones. The routines subtract the
    // offset from the stored canvas positions and turn computed sizes into pixels through this
    // rounding. Selected elements are white, the others black. PaintModel restores the painter at
    // its end, whereas a routine called alone leaves its pen behind. Drawing also writes to the
    // model, as texts get their measured size.
    if (!std::isfinite(v)) return 0;
    // A NaN would pass through std::clamp unchanged, so the finite test has to come first.
    return static_cast<int>(std::lrint(std::clamp(v, -1.0e6, 1.0e6)));
}

QColor SelectionColour(bool selected) {
    return selected ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

// A solid pen; wide pens have round ends like the system's geometric pens.
QPen SolidPen(bool selected, int width) {
    QPen pen(SelectionColour(selected));
    pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void DrawLineSegment(QPainter& painter, QPoint a, QPoint b) {
    // A line of no length could still leave a dot.
    if (a == b) return;
    painter.drawLine(a, b);
}

// The small font of the f0 labels; "Small Fonts" where it exists, otherwise
// a small fixed-pitch face narrowed to the 4 pixels a character that the
// labels are spaced for. Unsmoothed, so a label has exactly its link's colour.
QFont SmallFont() {
    QFont font(QStringLiteral("Small Fonts"));
    font.setPixelSize(9);
    font.setWeight(QFont::Normal);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    font.setStyleStrategy(QFont::NoAntialias);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    // The stretch is a percentage: an advance of 5 pixels gives 80, while one of 10 gives 40,
    // which is raised to 50.
    if (advance > 4.0) font.setStretch(std::clamp(static_cast<int>(400.0 / advance), 50, 100));
    return font;
}

bool ValidMass(const ElementCollection<Mass>& masses, int index) {
    return index >= 0 && index < masses.count();
}

// A hammer's symbol depends on which end lies further left. reverse swaps the roles of the ends;
// when both have the same x, the result is HammerLeft either way.
Symbol LinkSymbol(const Link& link, int ax, int bx) {
    switch (link.linkType) {
    case kLinkHammer:
        if (link.reverse) return bx >= ax ? Symbol::HammerLeft : Symbol::HammerRight;
        return ax >= bx ? Symbol::HammerLeft : Symbol::HammerRight;
    case kLinkBow:
        return Symbol::Bow;
    case kLinkEnergy:
        return Symbol::Energy;
    case kLinkGum:
        return Symbol::Gum;
    default:
        return Symbol::Norm;
    }
}

void DrawCentredLabel(QPainter& painter, int x, int y, const QString& text) {
    const QFontMetrics metrics(painter.font());
    const int w = metrics.horizontalAdvance(text);
    // drawText expects the baseline, so the ascent is added to make y the top of the label.
    painter.drawText(QPoint(x - w / 2, y + metrics.ascent()), text);
}

} // namespace

QString F0Label(double stiffness, double m) {
    QString value;
    if (m == 0.0) {
        value = QStringLiteral(" ~ ");
    } else {
        // Stiffness 1 and m 1000 give sqrt(1 / 1e-6) = 1000, divided by 2 pi, hence "f0=159.2Hz".
        // A zero m never gets here, as it would divide by zero.
        const double f0 = std::sqrt(stiffness / (m * 1e-9)) / (2.0 * std::numbers::pi);
        value = QString::asprintf("%3.1f", f0);
    }
    return QStringLiteral("f0=") + value + QStringLiteral("Hz");
}

void DrawMass(QPainter& painter, const Mass& mass, QPoint offset) {
    const int x = mass.x - offset.x();
    const int y = mass.y - offset.y();
    const bool white = mass.selected != 0;
    // A fixed mass gets its symbol at constant size and no displacement line.
    if (mass.fixed) {
        DrawStretchedBitmap(painter, Symbol::Ground, x - 8, y - 8, white);
        return;
    }
    const double r = DisplayScale(mass);
    DrawStretchedBitmap(painter, Symbol::Mass, Px(x - 8 * r), Px(y - 8 * r), white, r);

    // The line shows the start displacement (sign and size), its width the
    // start velocity.
    const int width = mass.v0 == 0.0 ? 1 : Px(std::log10(std::fabs(mass.v0) + 1) + 1);
    const int length = mass.z0 == 0.0 ? 0 : Px(20 * std::log10(std::fabs(mass.z0) + 1) + 8 * r);
    if (length == 0) return;
    painter.setPen(SolidPen(white, std::max(width, 1)));
    // Screen y grows downwards, so a positive displacement points up.
    const int end = mass.z0 >= 0 ? y - length : y + length;
    DrawLineSegment(painter, QPoint(x, y), QPoint(x, end));
}

void DrawLink(QPainter& painter, const Link& link, const ElementCollection<Mass>& masses,
              bool showF0, QPoint offset) {
    if (!ValidMass(masses, link.massA) || !ValidMass(masses, link.massB)) return;
    const Mass& a = masses[link.massA];
    const Mass& b = masses[link.massB];
    const QPoint pa(a.x - offset.x(), a.y - offset.y());
    const QPoint pb(b.x - offset.x(), b.y - offset.y());
    const bool white = link.selected != 0;

    const int mx = pa.x() + (pb.x() - pa.x()) / 2;
    const int my = pa.y() + (pb.y() - pa.y()) / 2;
    // These edges bound the handle around the link's middle; the symbol, the damping stroke and
    // the labels are placed from them too.
    const int left = mx - 3, top = my - 3, right = mx + 3, bottom = my + 3;

    DrawStretchedBitmap(painter, LinkSymbol(link, pa.x(), pb.x()), left - 14, top - 16, white);

    if (link.linkType != kLinkBow) {
        // Damping 1 gives 3 * log10(100) = 6, so the stroke grows by 6 pixels at both ends. Below
        // 0.01 the logarithm turns negative and shortens it: at 0.001 both ends meet and nothing
        // is drawn. Zero is kept away from the logarithm.
        const int d = link.damping > 0 ? Px(3 * std::log10(link.damping / 0.01)) : 0;
        painter.setPen(SolidPen(white, 1));
        DrawLineSegment(painter, QPoint(mx, top - d), QPoint(mx, bottom + d));
    }

    int width = 1;
    // Stiffness 30 gives 2 * 2 + 1 = 5 pixels; 0.3 or less stays at 1. Bow and gum links are
    // always thin.
    if (link.linkType != kLinkBow && link.linkType != kLinkGum && link.stiffness > 0)
        width = Px(std::max(1.0, 2 * std::log10(link.stiffness / 0.3) + 1));
    const QPen pen = SolidPen(white, width);
    painter.setPen(pen);
    DrawLineSegment(painter, pa, pb);

    // The handle dot; the box's right and bottom edges are exclusive.
    painter.setBrush(SelectionColour(white));
    painter.drawEllipse(QRect(left + 1, top, right - left - 1, bottom + 1 - top - 1));
    // Without this, shapes drawn later with the same painter would be filled.
    painter.setBrush(Qt::NoBrush);

    if (!showF0) return;
    const QFont oldFont = painter.font();
    painter.setFont(SmallFont());
    painter.setPen(SelectionColour(white));
    const int ax = pa.x() + (pb.x() - pa.x()) / 4;
    // The label near the upper mass goes above the handle, the one near the lower mass below it.
    // At equal heights both go below.
    const int ay = pb.y() > pa.y() ? top - 20 : bottom + 5;
    DrawCentredLabel(painter, ax, ay, F0Label(link.stiffness, a.m));
    const int bx = pb.x() - (pb.x() - pa.x()) / 4;
    const int by = pb.y() < pa.y() ? top - 20 : bottom + 5;
    DrawCentredLabel(painter, bx, by, F0Label(link.stiffness, b.m));
    // DrawText measures and draws in the painter's current font, so the small one must not stay
    // set.
    painter.setFont(oldFont);
}

void DrawText(QPainter& painter, TextElement& text, QPoint offset, const QColor& background) {
    QString shown = FromCp1252(text.textString());
    // The text dialog is multi-line; its line breaks are kept as CR LF.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QFontMetrics metrics(painter.font());
    // No word wrap is asked for, so only the text's own line breaks make new lines.
    const QRect extent =
        metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, shown);
    const int w = shown.isEmpty() ? 0 : extent.width();
    // An empty text has width 0 but keeps the height of one line.
    const int h = shown.isEmpty() ? metrics.height() : extent.height();
    const QRect box(text.x - offset.x(), text.y - offset.y(), w, h);
    painter.fillRect(box, background);
    painter.setPen(SelectionColour(text.selected != 0));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, shown);
    // The element stores 16-bit sizes; without the limit a width of 40000 would turn into -25536.
    text.width = static_cast<std::int16_t>(std::clamp(w, 0, 32767));
    text.height = static_cast<std::int16_t>(std::clamp(h, 0, 32767));
}

void DrawMarkers(QPainter& painter, const ElementCollection<Mass>& masses,
                 const SettingsBlock& settings, QPoint offset) {
    // Comparing each mass index with the settings needs no range check: a setting that matches no
    // mass, such as -1, draws nothing. One mass may carry several markers.
    for (int i = 0; i < masses.count(); ++i) {
        const Mass& mass = masses[i];
        const double x = mass.x - offset.x();
        const double y = mass.y - offset.y();
        const double s = 8 * DisplayScale(mass);
        const bool white = mass.selected != 0;
        const int left = Px(x - s) - 30;
        if (settings.inputLeft == i)
            DrawStretchedBitmap(painter, Symbol::InputLeft, left, Px(y - s) - 10, white);
        if (settings.inputRight == i)
            DrawStretchedBitmap(painter, Symbol::InputRight, left, Px(y + s) - 3, white);
        if (settings.outputLeft == i)
            DrawStretchedBitmap(painter, Symbol::OutputLeft, Px(x + s) - 5, Px(y - s) - 13, white);
        if (settings.outputRight == i)
            DrawStretchedBitmap(painter, Symbol::OutputRight, Px(x + s) - 5, Px(y + s) - 4, white);
        if (settings.faderLeft == i) {
            // FaderLeft would land exactly where InputLeft is drawn, so on a shared mass another
            // symbol is used, 18 pixels higher. The right side does the same with a shift of 3
            // pixels down.
            if (settings.faderLeft == settings.inputLeft)
                DrawStretchedBitmap(painter, Symbol::FaderLeftOnInput, left, Px(y - s) - 28, white);
            else
                DrawStretchedBitmap(painter, Symbol::FaderLeft, left, Px(y - s) - 10, white);
        }
        if (settings.faderRight == i) {
            if (settings.faderRight == settings.inputRight)
                DrawStretchedBitmap(painter, Symbol::FaderRightOnInput, left, Px(y + s), white);
            else
                DrawStretchedBitmap(painter, Symbol::FaderRight, left, Px(y + s) - 3, white);
        }
    }
}

void PaintModel(QPainter& painter, Model& model, const SettingsBlock& settings, QPoint origin,
                const QColor& background) {
    painter.save();
    // Smoothing would blend thin lines with the background; without it they keep their pure
    // colour.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (TextElement& text : model.texts)
        DrawText(painter, text, origin, background);
    for (const Link& link : model.links)
        DrawLink(painter, link, model.masses, settings.showF0 != 0, origin);
    for (const Mass& mass : model.masses)
        DrawMass(painter, mass, origin);
    DrawMarkers(painter, model.masses, settings, origin);
    painter.restore();
}

QRect FitKeepingProportions(QSize content, QSize page) {
    // An empty size has no proportions to keep, so the page is returned as it is.
    if (content.isEmpty() || page.isEmpty()) return QRect(QPoint(0, 0), page);
    // Content of 200 x 100 on a page of 300 x 300 gives 300 x 150; small content is enlarged as
    // well.
    return QRect(QPoint(0, 0), content.scaled(page, Qt::KeepAspectRatio));
}

} // namespace kymata
