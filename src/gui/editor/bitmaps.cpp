// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/bitmaps.h"

#include "gui/editor/pixel_art.h"

#include <QFile>
#include <QPaintDevice>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

// Resources in a static library are registered only when something refers to
// them; the loader is that reference.
static void InitKymataBitmaps() {
    Q_INIT_RESOURCE(kymata_bitmaps);
}

namespace kymata {

namespace {

// In the order of Symbol.
constexpr std::array<const char*, kSymbolCount> kSymbolNames = {
    "symbol_mass",
    "symbol_ground",
    "symbol_norm",
    "symbol_hammer_left",
    "symbol_hammer_right",
    "symbol_bow",
    "symbol_energy",
    "symbol_gum",
    "marker_input_left",
    "marker_input_right",
    "marker_output_left",
    "marker_output_right",
    "marker_fader_left_on_input",
    "marker_fader_left",
    "marker_fader_right_on_input",
    "marker_fader_right",
};

void EnsureResources() {
    static const bool done = [] {
        InitKymataBitmaps();
        return true;
    }();
    (void)done;
}

struct SymbolCache {
    std::array<QImage, kSymbolCount> black;
    std::array<QImage, kSymbolCount> white;
    std::array<bool, kSymbolCount> loaded{};
};

SymbolCache& Cache() {
    static SymbolCache cache;
    return cache;
}

// The black pixels of a monochrome picture in one colour, transparent elsewhere.
QImage Colourise(const QImage& mono, QRgb colour) {
    QImage out(mono.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            if (qGray(mono.pixel(x, y)) < 128) out.setPixel(x, y, colour);
    return out;
}

void Load(Symbol symbol) {
    const auto i = static_cast<std::size_t>(symbol);
    SymbolCache& cache = Cache();
    if (cache.loaded[i]) return;
    cache.loaded[i] = true;
    EnsureResources();
    const QImage image(QStringLiteral(":/bitmaps/%1.xbm").arg(kSymbolNames[i]), "XBM");
    if (image.isNull()) return;
    cache.black[i] = Colourise(image, qRgb(0, 0, 0));
    cache.white[i] = Colourise(image, qRgb(255, 255, 255));
}

} // namespace

QString Bitmaps::SymbolName(Symbol symbol) {
    return QString::fromLatin1(kSymbolNames[static_cast<std::size_t>(symbol)]);
}

const QImage& Bitmaps::SymbolImage(Symbol symbol, bool white) {
    Load(symbol);
    const auto i = static_cast<std::size_t>(symbol);
    return white ? Cache().white[i] : Cache().black[i];
}

QSize Bitmaps::SymbolSize(Symbol symbol) {
    return SymbolImage(symbol, false).size();
}

QImage Bitmaps::ToolImage(const QString& name) {
    EnsureResources();
    return QImage(QStringLiteral(":/bitmaps/%1.png").arg(name));
}

QCursor Bitmaps::RenderCursor(int number) {
    EnsureResources();
    QPixmap pixmap(QStringLiteral(":/cursors/cursor_render_%1.png").arg(number));
    if (pixmap.isNull()) return QCursor(Qt::BusyCursor);
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

QIcon Bitmaps::Icon(const QString& name) {
    EnsureResources();
    return QIcon(QStringLiteral(":/icons/%1.png").arg(name));
}

namespace {

// The symbol enlarged for a screen of factor device pixels per pixel, made
// once per symbol, colour and factor.
const QImage& SharpSymbol(Symbol symbol, bool white, int factor) {
    static std::map<std::tuple<int, bool, int>, QImage> cache;
    const auto key = std::make_tuple(static_cast<int>(symbol), white, factor);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QImage sharp = ScalePixelArt(Bitmaps::SymbolImage(symbol, white), factor);
        sharp.setDevicePixelRatio(factor);
        it = cache.emplace(key, std::move(sharp)).first;
    }
    return it->second;
}

} // namespace

void DrawStretchedBitmap(QPainter& painter, Symbol symbol, int x, int y, bool white, double scale) {
    // Screens with more device pixels than pixels get the enlarged pictures;
    // a stretched symbol is enlarged as far as it is drawn (a heavy mass at
    // 200 % four times), on screens only.
    const qreal ratio = PaintedPixelRatio(painter);
    const int factor = ratio >= 1.5 ? PixelArtFactor(ratio * std::max(1.0, scale)) : 1;
    const QImage& image =
        factor > 1 ? SharpSymbol(symbol, white, factor) : Bitmaps::SymbolImage(symbol, white);
    if (image.isNull()) return;
    if (scale == 1.0) {
        painter.drawImage(QPoint(x, y), image);
        return;
    }
    if (!(scale > 0) || scale > 1000) return; // nothing sensible to draw
    const QSize size = Bitmaps::SymbolSize(symbol);
    const int w = static_cast<int>(std::lrint(size.width() * scale));
    const int h = static_cast<int>(std::lrint(size.height() * scale));
    if (w <= 0 || h <= 0) return;
    // Nearest pixels, as a stretched monochrome blit gives: no grey edges.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(x, y, w, h), image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

} // namespace kymata
