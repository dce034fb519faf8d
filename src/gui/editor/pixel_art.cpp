// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/pixel_art.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <algorithm>

namespace kymata {

namespace {

// Each enlarged pixel is either the source pixel itself or the colour of a direct neighbour, so no
// new colours appear. ScalePixelArt clamps the factor and converts the picture to 32-bit pixels,
// which lets Grid read a scan line as QRgb values and lets the scalers compare colours with ==.
// Scale2 and Scale3 read from the input and write to a fresh image, so finished output never
// affects a later decision. Grid only refers to its image, which must outlive it.
struct Grid {
    const QImage& image;
    // Pixels beyond the edge repeat the edge.
    QRgb at(int x, int y) const {
        // An empty image would make the upper bound -1, which std::clamp does not allow; the
        // scalers' loops run zero times for one and never get here.
        x = std::clamp(x, 0, image.width() - 1);
        y = std::clamp(y, 0, image.height() - 1);
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    }
};

QImage Scale2(const QImage& in) {
    QImage out(in.width() * 2, in.height() * 2, QImage::Format_ARGB32_Premultiplied);
    const Grid g{in};
    for (int y = 0; y < in.height(); ++y) {
        auto* row0 = reinterpret_cast<QRgb*>(out.scanLine(2 * y));
        auto* row1 = reinterpret_cast<QRgb*>(out.scanLine(2 * y + 1));
        for (int x = 0; x < in.width(); ++x) {
            const QRgb p = g.at(x, y), a = g.at(x, y - 1), b = g.at(x + 1, y), c = g.at(x - 1, y),
                       d = g.at(x, y + 1);
            // A corner takes its neighbours' colour when the two touching it agree and each
            // differs from the neighbour opposite it. With a and c black and b, d and p white,
            // only the top left pixel turns black, which fills the notch of a stair. On a straight
            // line or a flat area every pixel stays p.
            row0[2 * x] = (c == a && c != d && a != b) ? a : p;
            row0[2 * x + 1] = (a == b && a != c && b != d) ? b : p;
            row1[2 * x] = (d == c && d != b && c != a) ? c : p;
            row1[2 * x + 1] = (b == d && b != a && d != c) ? d : p;
        }
    }
    return out;
}

QImage Scale3(const QImage& in) {
    QImage out(in.width() * 3, in.height() * 3, QImage::Format_ARGB32_Premultiplied);
    const Grid g{in};
    for (int y = 0; y < in.height(); ++y) {
        QRgb* rows[3];
        for (int r = 0; r < 3; ++r)
            rows[r] = reinterpret_cast<QRgb*>(out.scanLine(3 * y + r));
        for (int x = 0; x < in.width(); ++x) {
            // A B C / D E F / G H I around E.
            const QRgb A = g.at(x - 1, y - 1), B = g.at(x, y - 1), C = g.at(x + 1, y - 1);
            const QRgb D = g.at(x - 1, y), E = g.at(x, y), F = g.at(x + 1, y);
            const QRgb G = g.at(x - 1, y + 1), H = g.at(x, y + 1), I = g.at(x + 1, y + 1);
            QRgb e[9];
            e[0] = (D == B && D != H && B != F) ? D : E;
            // An edge pixel changes when one of the corner rules beside it holds and the far
            // diagonal pixel also differs from E. With D and B black and the rest white, only e[0]
            // turns black; if C is black too, e[1] follows, which suits a flatter slope.
            e[1] =
                ((D == B && D != H && B != F && E != C) || (B == F && B != D && F != H && E != A))
                    ? B
                    : E;
            e[2] = (B == F && B != D && F != H) ? F : E;
            e[3] =
                ((H == D && H != F && D != B && E != A) || (D == B && D != H && B != F && E != G))
                    ? D
                    : E;
            e[4] = E;
            e[5] =
                ((B == F && B != D && F != H && E != I) || (H == F && H != D && F != B && E != C))
                    ? F
                    : E;
            e[6] = (H == D && H != F && D != B) ? D : E;
            e[7] =
                ((F == H && F != B && H != D && E != G) || (H == D && H != F && D != B && E != I))
                    ? H
                    : E;
            e[8] = (F == H && F != B && H != D) ? F : E;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    rows[r][3 * x + c] = e[3 * r + c];
        }
    }
    return out;
}

} // namespace

int PixelArtFactor(qreal devicePixelRatio) {
    // Ratios go to the nearest whole factor, halves upwards: 1.25 gives 1, 1.5 gives 2.
    if (devicePixelRatio < 1.5) return 1;
    if (devicePixelRatio < 2.5) return 2;
    if (devicePixelRatio < 3.5) return 3;
    return 4;
}

qreal PaintedPixelRatio(const QPainter& painter) {
    // A widget's painter reports the widget; the engine knows the pixels.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device =
        engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    if (!device || device->devType() == QInternal::Printer ||
        device->devType() == QInternal::Picture)
        return 1.0;
    return device->devicePixelRatioF();
}

int PixelArtFactor(const QPainter& painter) {
    return PixelArtFactor(PaintedPixelRatio(painter));
}

QImage ScalePixelArt(const QImage& image, int factor) {
    factor = std::clamp(factor, 1, 4);
    // Returning before the conversion keeps the picture's own format at factor 1.
    if (factor == 1 || image.isNull()) return image;
    const QImage in = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    switch (factor) {
    case 2:
        return Scale2(in);
    case 3:
        return Scale3(in);
    default:
        // The second pass works on the first one's result: 24 by 24 becomes 48 by 48, then 96 by
        // 96.
        return Scale2(Scale2(in));
    }
}

} // namespace kymata
