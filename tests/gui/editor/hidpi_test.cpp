// SPDX-License-Identifier: GPL-3.0-or-later
// On screens of two or three device pixels per pixel the model symbols and
// the palette's pictures are enlarged as pixel art (sharp, not doubled); at
// 100 % they are the same pictures as ever. Labels get a readable face.
#include "gui/editor/bitmaps.h"
#include "gui/editor/label_font.h"
#include "gui/editor/pixel_art.h"
#include "gui/editor/tool_palette.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <cstring>

#include <gtest/gtest.h>

namespace kymata {
namespace {

// Pictures written as rows of '#' (black) and '.' (white).
QImage Picture(std::initializer_list<const char*> rows) {
    const int w = static_cast<int>(std::strlen(*rows.begin()));
    QImage image(w, static_cast<int>(rows.size()), QImage::Format_ARGB32_Premultiplied);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, row[x] == '#' ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        ++y;
    }
    return image;
}

// The picture as text, one line a row: easy to read when a test fails.
std::string Rows(const QImage& image) {
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += qGray(image.pixel(x, y)) < 128 ? '#' : '.';
        rows.append(row);
    }
    return rows.join('\n').toStdString();
}

TEST(PixelArt, EnlargesEdgesSmoothAndKeepsFlatAreasFlat) {
    struct Case {
        const char* what;
        QImage in;
        int factor;
        std::initializer_list<const char*> out;
    };
    const Case cases[] = {
        {"a checker keeps its corners", Picture({"#.", ".#"}), 2, {"##..", "#.#.", ".#.#", "..##"}},
        {"a corner is rounded", Picture({"##", "#."}), 2, {"####", "####", "###.", "##.."}},
        {"a flat area stays flat", Picture({"##", "##"}), 2, {"####", "####", "####", "####"}},
        {"factor 1 is the picture itself", Picture({"#.", ".#"}), 1, {"#.", ".#"}},
        {"a lone pixel stays square at 3",
         Picture({"...", ".#.", "..."}),
         3,
         {".........", ".........", ".........", "...###...", "...###...", "...###...", ".........",
          ".........", "........."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(ScalePixelArt(c.in, c.factor)), Rows(Picture(c.out))) << c.what;
    EXPECT_EQ(ScalePixelArt(Picture({"#"}), 4).size(), QSize(4, 4));
    const std::pair<double, int> ratios[] = {{1.0, 1}, {1.25, 1}, {1.5, 2},
                                             {2.0, 2}, {3.0, 3},  {4.0, 4}};
    for (auto [ratio, factor] : ratios)
        EXPECT_EQ(PixelArtFactor(ratio), factor) << ratio;
}

// The symbol drawn at (0, 0) into an image of the given pixel ratio.
QImage Drawn(Symbol symbol, qreal ratio, double scale = 1.0) {
    const QSize size = Bitmaps::SymbolSize(symbol) * scale;
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawStretchedBitmap(painter, symbol, 0, 0, false, scale);
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

TEST(PixelArt, SymbolsAreSharpAtTwiceAndTheSameAtOnce) {
    for (Symbol symbol : {Symbol::Mass, Symbol::Bow, Symbol::Energy, Symbol::OutputLeft}) {
        const QImage once = Drawn(symbol, 1.0);
        // At 100 %: the bitmap's own pixels.
        QImage plain(once.size(), QImage::Format_ARGB32_Premultiplied);
        plain.fill(Qt::white);
        QPainter(&plain).drawImage(0, 0, Bitmaps::SymbolImage(symbol, false));
        EXPECT_EQ(once, plain) << Bitmaps::SymbolName(symbol).toStdString();

        // At 200 %: as large, and not every pixel merely doubled.
        const QImage twice = Drawn(symbol, 2.0);
        EXPECT_EQ(twice.size(), once.size() * 2);
        const QImage doubled = once.scaled(once.size() * 2);
        EXPECT_NE(twice, doubled) << Bitmaps::SymbolName(symbol).toStdString();
        EXPECT_EQ(Rows(twice), Rows(ScalePixelArt(once, 2)));
    }
    // A heavy mass, stretched, keeps its size at any ratio, and is enlarged
    // as far as it is drawn: at 200 % and scale 2, four times.
    const QImage heavy = Drawn(Symbol::Mass, 2.0, 2.0);
    EXPECT_EQ(heavy.size(), QSize(64, 64));
    EXPECT_EQ(Rows(heavy), Rows(ScalePixelArt(Drawn(Symbol::Mass, 1.0), 4)));
}

TEST(PixelArt, PaletteButtonsAreSharpAtTwiceAndTheSameAtOnce) {
    QWidget area;
    ToolPalette palette(&area);
    auto render = [&](qreal ratio) {
        QImage image(palette.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::red);
        palette.render(&image);
        image.setDevicePixelRatio(1);
        return image;
    };
    const QImage once = render(1.0);
    const QImage twice = render(2.0);
    // Button 2 (tool_mass, a ball) at 100 % is its picture, pixel for pixel.
    const QImage ball = Bitmaps::ToolImage(QStringLiteral("tool_mass"));
    const QPoint at(1, FloatingPanel::kCaptionHeight + ToolPalette::ButtonTop(1, 2));
    EXPECT_EQ(once.copy(QRect(at, ball.size())).convertToFormat(QImage::Format_RGB32),
              ball.convertToFormat(QImage::Format_RGB32));
    const QImage ballTwice = twice.copy(QRect(at * 2, ball.size() * 2));
    EXPECT_EQ(Rows(ballTwice), Rows(ScalePixelArt(ball, 2)));
    EXPECT_NE(Rows(ballTwice), Rows(ball.scaled(ball.size() * 2)));
}

TEST(LabelFont, IsReadableWhereTheBitmapFaceIsMissing) {
    const QFont font = LabelFont(10);
    const QFontInfo info(font);
    EXPECT_EQ(info.pixelSize(), 10);
    if (info.family() == QStringLiteral("Small Fonts"))
        GTEST_SKIP() << "the bitmap face is installed";
    // Not a fixed-pitch face squeezed towards four pixels a character.
    const QFontMetrics metrics(font);
    EXPECT_GE(metrics.horizontalAdvance(QLatin1Char('0')), 5);
    EXPECT_FALSE(info.fixedPitch());
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("f0=503.3Hz")), 60);
}

} // namespace
} // namespace kymata
