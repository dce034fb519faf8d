// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/view3d/frame_painter_stamps.h"

#include <QGlyphRun>
#include <QLine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kymata {

namespace {

// Marks a line the engine did not draw in whole opaque pixels.
const PixelStamp kUnusable;

} // namespace

// Both line caches start empty. A null entry in nearLines_ means that extent was not asked for
// yet, which is different from kUnusable, tried and refused.
FramePainterStamps::FramePainterStamps(const QPen& linePen)
    : linePen_(linePen), nearLines_(static_cast<std::size_t>(kNearSide) * kNearSide, nullptr) {}

// Draws once on a transparent image and reads back which pixels became opaque. What is left in out
// counts only when this returns true, since a refusal can come halfway through the scan.
template <typename Draw>
bool FramePainterStamps::Capture(QSize size, int margin, Draw draw, PixelStamp* out) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&image);
        // The frame's own hints: aliased lines, one-bit glyphs.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        draw(p);
    }
    out->pixels.clear();
    // The extremes start inverted, so right stays -1 when nothing was set. A blank glyph such as
    // the space is then a valid stamp with no pixels, not a failure.
    int left = size.width(), top = size.height(), right = -1, bottom = -1;
    for (int y = 0; y < size.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int a = qAlpha(row[x]);
            if (a == 0) continue;
            // A blended pixel depends on what lies below; such drawing stays direct.
            if (a != 255) return false;
            out->pixels.emplace_back(x - margin, y - margin);
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // A pixel on the border may mean the engine drew beyond the image.
    if (right >= 0 &&
        (left == 0 || top == 0 || right == size.width() - 1 || bottom == size.height() - 1))
        return false;
    out->bounds =
        right < 0 ? QRect()
                  : QRect(QPoint(left, top), QPoint(right, bottom)).translated(-margin, -margin);
    return true;
}

// Looks in the near table, then in the map, and asks the engine only when both miss. The map owns
// the stamps; the table only borrows pointers to them.
const PixelStamp* FramePainterStamps::Line(int dx, int dy) {
    const bool near = std::abs(dx) <= kNear && std::abs(dy) <= kNear;
    // Shifting by kNear makes both indices run from 0 to 64: (-32, -32) gives slot 0, (1, -2)
    // gives 33 * 65 + 30 = 2175 and (32, 32) gives 4224, the last.
    const std::size_t slot =
        near ? static_cast<std::size_t>((dx + kNear) * kNearSide + dy + kNear) : 0;
    if (near && nearLines_[slot])
        return nearLines_[slot] == &kUnusable ? nullptr : nearLines_[slot];
    if (std::abs(dx) > kMaxLine || std::abs(dy) > kMaxLine) return nullptr;
    // With dy held to 512 either way, steps of 4096 keep the keys of different extents apart.
    const long long key = static_cast<long long>(dx) * 4096 + dy;
    auto it = lineMap_.find(key);
    if (it == lineMap_.end()) {
        auto stamp = std::make_unique<PixelStamp>();
        // The line starts at (margin, margin) of its image however it points.
        constexpr int kMargin = 3;
        // For (-5, 2) the line runs from (8, 3) to (3, 5) in a 12 by 9 image, leaving three clear
        // pixels on each side.
        const int ox = kMargin + std::max(0, -dx), oy = kMargin + std::max(0, -dy);
        const QSize size(std::abs(dx) + 2 * kMargin + 1, std::abs(dy) + 2 * kMargin + 1);
        const bool ok = Capture(
            size, 0,
            [&](QPainter& p) {
                p.setPen(linePen_);
                const QLine line(ox, oy, ox + dx, oy + dy);
                p.drawLines(&line, 1);
            },
            stamp.get());
        if (ok) {
            for (QPoint& px : stamp->pixels)
                px -= QPoint(ox, oy);
            // The bounds must move with the pixels, as the sprite relies on them to skip its test
            // per pixel.
            stamp->bounds.translate(-ox, -oy);
        } else {
            stamp.reset();
        }
        // A refused line is stored as null, so the engine is not asked for it again.
        it = lineMap_.emplace(key, std::move(stamp)).first;
    }
    const PixelStamp* found = it->second.get();
    if (near) nearLines_[slot] = found ? found : &kUnusable;
    return found;
}

void FramePainterStamps::Trim() {
    if (lineMap_.size() <= kMaxLines) return;
    lineMap_.clear();
    // The table points into the map just cleared, so its entries must go too or they would dangle.
    std::fill(nearLines_.begin(), nearLines_.end(), nullptr);
}

bool FramePainterStamps::SetFont(const QRawFont& font, int ascent) {
    if (!font.isValid()) return false;
    QString chars;
    for (int c = kFirstChar; c <= kLastChar; ++c)
        chars.append(QChar(c));
    const QList<quint32> glyphs = font.glyphIndexesForString(chars);
    // One glyph per character is required, because entry i stands for character 32 + i from here
    // on.
    if (glyphs.size() != chars.size()) return false;
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    if (advances.size() != glyphs.size()) return false;
    for (int i = 0; i < kCharCount; ++i) {
        // The engine places glyphs in 64ths of a pixel; an advance between
        // those would make a label's positions depend on more than its text.
        const double a64 = advances[i].x() * 64;
        // An advance of 4.5 pixels gives 288 and passes; 4.3 gives 275.2 and refuses the whole
        // face.
        if (a64 != std::floor(a64) || advances[i].y() != 0 || a64 < 0 || a64 > 64 * 256)
            return false;
        glyphs_[i] = glyphs[i];
        advances64_[i] = static_cast<int>(a64);
    }
    font_ = font;
    ascent_ = ascent;
    glyphStamps_.clear();
    glyphStamps_.resize(static_cast<std::size_t>(kCharCount) * 64);
    glyphTried_.assign(static_cast<std::size_t>(kCharCount) * 64, false);
    return true;
}

const PixelStamp* FramePainterStamps::Glyph(char c, int pen64) {
    // A pen64 of 300 is 4 whole pixels and 44/64, so only 44 picks the slot; for 'A' that is 33 *
    // 64 + 44 = 2156.
    const std::size_t slot = static_cast<std::size_t>(Slot(c)) * 64 + (pen64 & 63);
    // The table has no size until SetFont succeeds, so before that every glyph comes back null.
    if (glyphTried_.size() <= slot) return nullptr;
    if (!glyphTried_[slot]) {
        // Set before the attempt, so a glyph that fails stays null without being drawn again.
        glyphTried_[slot] = true;
        auto stamp = std::make_unique<PixelStamp>();
        // Room on every side for bearings, accents and descenders.
        const int pad = 2 * std::max(ascent_, 8);
        const QSize size(2 * pad + advance64(c) / 64 + 2, 2 * pad + 2);
        const bool ok = Capture(
            size, pad,
            [&](QPainter& p) {
                // Only alpha is read back, so any opaque colour serves; the sprite supplies the
                // real one.
                p.setPen(Qt::black);
                QGlyphRun run;
                run.setRawFont(font_);
                run.setGlyphIndexes({glyphIndex(c)});
                // The baseline lies ascent_ below the origin, which makes the stamp's origin the
                // top-left corner of the text.
                run.setPositions({QPointF((pen64 & 63) / 64.0, ascent_)});
                p.drawGlyphRun(QPointF(pad, pad), run);
            },
            stamp.get());
        if (ok) {
            glyphStamps_[slot] = std::move(stamp);
        }
    }
    return glyphStamps_[slot].get();
}

} // namespace kymata
