// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/label_font.h"

#include <QFontInfo>
#include <QStringList>

namespace kymata {

// Asks for the preferred face and keeps it only if QFontInfo, which reports the font really
// matched, names the same family; otherwise the listed families are tried in order, with a sans
// serif hint and narrower letters.
QFont LabelFont(int pixelSize) {
    QFont font(QStringLiteral("Small Fonts"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    if (QFontInfo(font).family() == font.family()) return font;
    font.setFamilies(QStringList{QStringLiteral("DejaVu Sans Condensed"),
                                 QStringLiteral("DejaVu Sans"),
                                 QStringLiteral("Liberation Sans Narrow")});
    font.setStyleHint(QFont::SansSerif);
    font.setStretch(QFont::SemiCondensed);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace kymata
