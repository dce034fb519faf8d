// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pixels the paint engine sets for the 3D frame's most frequent calls, a
// one-pixel line of a given extent and a label glyph at a given sub-pixel
// position, each captured once from the engine itself. Aliased drawing of
// whole-pixel coordinates moves with them pixel for pixel, so a frame stamped
// from these is the frame the direct calls draw.
#include "gui/view3d/frame_painter_sprite.h"

#include <QPen>
#include <QRawFont>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kymata {

class FramePainterStamps {
public:
    // The pen of the sphere lines whose pixels Line returns (its colour aside).
    explicit FramePainterStamps(const QPen& linePen);

    // The pixels of QLine(0, 0, dx, dy) drawn with the line pen, or nullptr when
    // the engine drew it in other than whole opaque pixels (then the line is to
    // be drawn directly). Lines beyond kMaxLine are not kept.
    const PixelStamp* Line(int dx, int dy);
    static constexpr int kMaxLine = 512;

    // Takes the label face: its glyphs for the characters 32 to 126 and their
    // advances. False when glyphs cannot be stamped for this face (then labels
    // are drawn directly); the face must not change afterwards.
    bool SetFont(const QRawFont& font, int ascent);

    // The pixels the glyph of character c sets when a glyph run of the face
    // places it at (pen64 / 64, ascent) relative to a whole-pixel origin; only
    // pen64 % 64 matters, the whole pixels are the caller's shift. Nullptr when
    // the glyph is not made of opaque pixels.
    const PixelStamp* Glyph(char c, int pen64);

    // The advance SetFont took for character c, in 64ths of a pixel, for
    // laying out a text; characters beyond 32 to 126 show as '?'.
    static constexpr int kFirstChar = 32, kLastChar = 126;
    int advance64(char c) const { return advances64_[Slot(c)]; }

    // Forgets the line stamps once there are more than a turning view of big
    // spheres needs; call between frames only, as it ends the stamps' life.
    void Trim();
    static constexpr std::size_t kMaxLines = 20000;

private:
    quint32 glyphIndex(char c) const { return glyphs_[Slot(c)]; }
    static int Slot(char c) {
        const int u = static_cast<unsigned char>(c);
        return (u < kFirstChar || u > kLastChar ? '?' : u) - kFirstChar;
    }
    // Everything the engine set, from a scratch image drawn by draw() with its
    // origin at (margin, margin); false when a pixel is not opaque.
    template <typename Draw>
    static bool Capture(QSize size, int margin, Draw draw, PixelStamp* out);

    static constexpr int kCharCount = kLastChar - kFirstChar + 1;
    // Short lines, the sphere's own, by direct index; longer ones by key.
    static constexpr int kNear = 32;
    static constexpr int kNearSide = 2 * kNear + 1;

    QPen linePen_;
    std::vector<const PixelStamp*> nearLines_; // kNearSide^2, lazily filled
    std::unordered_map<long long, std::unique_ptr<PixelStamp>> lineMap_;

    QRawFont font_;
    int ascent_ = 0;
    std::array<quint32, kCharCount> glyphs_{};
    std::array<int, kCharCount> advances64_{};
    // Per character and sub-pixel position; null until first used.
    std::vector<std::unique_ptr<PixelStamp>> glyphStamps_;
    std::vector<bool> glyphTried_;
};

} // namespace kymata
