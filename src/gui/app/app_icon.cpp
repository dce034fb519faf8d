// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/app_icon.h"

#include <QFile>
#include <QPainter>

namespace kymata {

namespace {

// A ball on a spring over a ground post: the editor's own symbols.
QPixmap DrawnIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(192, 192, 192));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(16, 24, 16, 29);
    p.drawLine(8, 29, 24, 29);
    // Seven points zigzag between x = 20 and x = 12, from y = 12 down to y = 24, level with the
    // top of the post.
    QPolygon spring;
    for (int i = 0; i <= 6; ++i)
        spring << QPoint(i % 2 ? 12 : 20, 12 + 2 * i);
    p.drawPolyline(spring);
    p.setBrush(Qt::black);
    p.drawEllipse(QPoint(16, 7), 6, 6);
    return pixmap;
}

} // namespace

QIcon ApplicationIcon() {
    if (QFile::exists(QString::fromLatin1(kProgramIconPath)))
        return QIcon(QString::fromLatin1(kProgramIconPath));
    return QIcon(DrawnIcon());
}

QPixmap ApplicationIconPixmap() {
    return ApplicationIcon().pixmap(32, 32);
}

} // namespace kymata
