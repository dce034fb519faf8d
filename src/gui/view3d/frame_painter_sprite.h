// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small picture of one colour put together from stamps and drawn with a
// single image copy: a sphere from its line stamps, a mass's labels from their
// glyph stamps. Copying an image costs the paint engine a fraction of what
// drawing the same lines or glyphs one by one costs.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <vector>

class QPainter;

namespace kymata {

// The pixels one drawing call sets, relative to the point it was given.
struct PixelStamp {
    std::vector<QPoint> pixels;
    QRect bounds; // of pixels; empty when there are none
};

class FramePainterSprite {
public:
    // The largest side a sprite may have; a larger picture is drawn directly.
    static constexpr int kMaxSide = 1024;

    // Starts an empty (transparent) picture covering area, in the painter's
    // logical coordinates; false when area is empty or larger than kMaxSide.
    bool Begin(const QRect& area, QRgb colour);
    // Sets the stamp's pixels in the colour, with the stamp's origin at 'at';
    // pixels outside the area are left out.
    void Stamp(const PixelStamp& stamp, QPoint at);
    // Draws the picture: its pixels replace those below, the rest stays.
    void Draw(QPainter& p) const;

private:
    QImage scratch_;
    uchar* bits_ = nullptr; // of scratch_, valid from Begin on
    qsizetype stride_ = 0;
    QRect area_;
    QRgb colour_ = 0;
};

} // namespace kymata
