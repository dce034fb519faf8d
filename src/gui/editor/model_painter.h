// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws a model (texts, links, masses, markers) into any QPainter: the editor
// canvas, the gesture redraw and the printer use the same routines.
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <QColor>
#include <QPainter>
#include <QPoint>
#include <QString>

namespace kymata {

// The canvas scrolls in units of 10 pixels over 100 units each way; a canvas
// point (cx, cy) shows at (cx - 10 * column, cy - 10 * row).
inline constexpr int kScrollUnit = 10;
inline constexpr int kScrollRange = 100;
inline QPoint ScrollOffset(int column, int row) {
    return QPoint(kScrollUnit * column, kScrollUnit * row);
}
// The canvas background (and the opaque background of text elements).
inline QColor CanvasBackground() {
    return QColor(192, 192, 192);
}

// Paints the whole model: all text elements, all links, all masses (each in
// index order), then the markers of the settings block. origin is the scroll
// offset in canvas pixels, subtracted from every position; the canvas itself is
// not cleared. Text elements get their measured width and height written back.
// background is the ground text elements are drawn on (the canvas's colour on
// screen, white on paper).
void PaintModel(QPainter& painter, Model& model, const SettingsBlock& settings, QPoint origin,
                const QColor& background = CanvasBackground());

// The largest rectangle at (0, 0) inside page with the proportions of content.
QRect FitKeepingProportions(QSize content, QSize page);

// One element at its position minus offset, black or (selected) white.
void DrawMass(QPainter& painter, const Mass& mass, QPoint offset);
// Links whose mass indices name no mass draw nothing. showF0 adds the two
// natural-frequency labels.
void DrawLink(QPainter& painter, const Link& link, const ElementCollection<Mass>& masses,
              bool showF0, QPoint offset);
// Draws in the painter's current font and stores the drawn extent in the
// element's width and height.
void DrawText(QPainter& painter, TextElement& text, QPoint offset,
              const QColor& background = CanvasBackground());
// The input, output and fader markers of every mass named by settings.
void DrawMarkers(QPainter& painter, const ElementCollection<Mass>& masses,
                 const SettingsBlock& settings, QPoint offset);

// The label "f0=...Hz" of one end of a link: sqrt(stiffness / (m * 1e-9)) / 2pi
// with one decimal, or " ~ " for a mass of 0.
QString F0Label(double stiffness, double m);

} // namespace kymata
