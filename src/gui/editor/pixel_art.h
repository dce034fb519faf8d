// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Enlarging the program's small one-colour pictures for screens of more than
// one device pixel per pixel: the Scale2x/Scale3x rules, which keep edges and
// diagonals sharp and smooth where doubling every pixel leaves stairs. At
// factor 1 the picture is the same, pixel for pixel.
#include <QImage>
#include <QPainter>
#include <QtGlobal>

namespace kymata {

// factor 1 returns image; 2 and 3 apply their rule; 4 is 2 twice; anything
// else is clamped to 1..4.
QImage ScalePixelArt(const QImage& image, int factor);

// The factor for a device pixel ratio: 1 below 1.5, 2 below 2.5, 3 below 3.5,
// 4 beyond.
int PixelArtFactor(qreal devicePixelRatio);
// The device pixels a pixel of what painter really paints on (a widget's
// backing store, an image it is rendered into); 1 for printers and recorded
// pictures, which get the pictures as they are.
qreal PaintedPixelRatio(const QPainter& painter);
// PixelArtFactor of that ratio.
int PixelArtFactor(const QPainter& painter);

} // namespace kymata
