// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/view3d/frame_painter_sprite.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace kymata {

bool FramePainterSprite::Begin(const QRect& area, QRgb colour) {
    if (area.isEmpty() || area.width() > kMaxSide || area.height() > kMaxSide) return false;
    if (scratch_.width() < area.width() || scratch_.height() < area.height()) {
        // Grows in steps so that a frame of slightly different sizes settles at once.
        const int w = std::min(kMaxSide, std::max(scratch_.width(), area.width()) * 2);
        const int h = std::min(kMaxSide, std::max(scratch_.height(), area.height()) * 2);
        scratch_ = QImage(std::max(w, area.width()), std::max(h, area.height()),
                          QImage::Format_ARGB32_Premultiplied);
        if (scratch_.isNull()) return false;
    }
    area_ = area;
    // Opaque: every stamped pixel replaces the frame's pixel under it.
    colour_ = colour | 0xFF000000u;
    bits_ = scratch_.bits();
    stride_ = scratch_.bytesPerLine();
    const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
    for (int y = 0; y < area.height(); ++y)
        std::memset(bits_ + y * stride_, 0, rowBytes);
    return true;
}

void FramePainterSprite::Stamp(const PixelStamp& stamp, QPoint at) {
    const int ox = at.x() - area_.left(), oy = at.y() - area_.top();
    const int w = area_.width(), h = area_.height();
    // Whole stamps inside the area, the usual case, need no test per pixel.
    const QRect placed = stamp.bounds.translated(ox, oy);
    const bool inside =
        placed.left() >= 0 && placed.top() >= 0 && placed.right() < w && placed.bottom() < h;
    for (const QPoint& p : stamp.pixels) {
        const int x = p.x() + ox, y = p.y() + oy;
        if (!inside && (x < 0 || y < 0 || x >= w || y >= h)) continue;
        reinterpret_cast<QRgb*>(bits_ + y * stride_)[x] = colour_;
    }
}

void FramePainterSprite::Draw(QPainter& p) const {
    p.drawImage(area_.topLeft(), scratch_, QRect(0, 0, area_.width(), area_.height()));
}

} // namespace kymata
