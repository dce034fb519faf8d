// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own pictures, compiled in from src/app/resources: the model
// symbols (monochrome), the palette buttons, the render cursors and the icons.
// Everything is loaded on first use and kept for the life of the program.
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>

namespace kymata {

// The model symbols and markers, in the order of their resources
// (symbol_mass ... marker_fader_right; docs/glossary.md has the old names).
enum class Symbol {
    Mass,
    Ground,
    Norm,
    HammerLeft,
    HammerRight,
    Bow,
    Energy,
    Gum,
    InputLeft,
    InputRight,
    OutputLeft,
    OutputRight,
    FaderLeftOnInput, // the fader-left marker on the input-left mass
    FaderLeft,
    FaderRightOnInput,
    FaderRight,
};
inline constexpr int kSymbolCount = 16;

class Bitmaps {
public:
    // Resource name of a symbol ("symbol_mass").
    static QString SymbolName(Symbol symbol);
    // The symbol's set bits in black (or white), its clear bits transparent: the
    // two ways a monochrome symbol is laid over the canvas. A missing resource
    // gives a null image, which draws nothing.
    static const QImage& SymbolImage(Symbol symbol, bool white);
    // Size of the symbol's bitmap in pixels (0 x 0 when missing).
    static QSize SymbolSize(Symbol symbol);

    // A palette button picture by resource name ("tool_select"); null when missing.
    static QImage ToolImage(const QString& name);
    // Render cursor 1, 2 or 3 (cursor_render_1..3), hot spot at the centre.
    static QCursor RenderCursor(int number);
    // An icon by resource name ("icon_program", "icon_3d_view").
    static QIcon Icon(const QString& name);
};

// Draws a symbol with its top-left corner at (x, y), its width and height
// multiplied by scale and rounded; black pixels come out black, or white for a
// selected element; the rest of the canvas is left as it was. Works on any
// painter (screen, image, printer).
void DrawStretchedBitmap(QPainter& painter, Symbol symbol, int x, int y, bool white,
                         double scale = 1.0);

} // namespace kymata
