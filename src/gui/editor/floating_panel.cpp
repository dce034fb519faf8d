// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/floating_panel.h"

#include "gui/app/app_settings.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kymata {

// Keeps a child window that the user can drag within reach and remembers its place. A left press
// in the caption starts a drag, mouse moves shift the panel within limits, and the release stores
// its position; a press lower down goes to clientPress instead. home() reads the stored place
// under a key made from the title, so panels of the same title share one place and an untitled
// panel stores none.
FloatingPanel::FloatingPanel(QWidget* parent, QPoint home, QSize clientSize, const QString& title)
    : QWidget(parent), home_(home) {
    setWindowTitle(title);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(colours);
    setClientSize(clientSize);
    // This is the first home, not the stored place; a caller gets that one from home().
    move(home_);
}

QSize FloatingPanel::clientSize() const {
    return QSize(width(), height() - kCaptionHeight);
}

void FloatingPanel::setClientSize(QSize size) {
    setFixedSize(size.width(), size.height() + kCaptionHeight);
}

QString FloatingPanel::settingsKey() const {
    return QStringLiteral("panels/") + windowTitle();
}

QPoint FloatingPanel::home() const {
    const QVariant place = windowTitle().isEmpty() ? QVariant() : AppSettings::value(settingsKey());
    // The limits are applied on reading too, so a place stored while the area was larger still
    // comes out reachable.
    return keepReachable(place.canConvert<QPoint>() && place.isValid() ? place.toPoint() : home_);
}

void FloatingPanel::rememberPlace() {
    if (!windowTitle().isEmpty()) AppSettings::setValue(settingsKey(), pos());
}

QPoint FloatingPanel::keepReachable(QPoint to) const {
    // Keep the caption where the mouse can reach it again.
    // Before the area is shown its size means nothing yet.
    if (!parentWidget() || !parentWidget()->isVisible()) return to;
    const QSize area = parentWidget()->size();
    // At least 20 pixels of the width stay inside: a panel 84 wide in an area 600 wide may have x
    // from -64 to 580. The inner max stops a tiny area from pushing the upper bound below 0, as
    // std::clamp needs its bounds in order.
    to.setX(std::clamp(to.x(), 20 - width(), std::max(0, area.width() - 20)));
    to.setY(std::clamp(to.y(), 0, std::max(0, area.height() - kCaptionHeight)));
    return to;
}

void FloatingPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An active caption without text or system menu.
    painter.fillRect(QRect(0, 0, width(), kCaptionHeight), QColor(0, 0, 128));
    if (!windowTitle().isEmpty()) {
        // The bar is narrow: the title in white, as small as still reads.
        QFont font = painter.font();
        font.setPixelSize(kCaptionHeight - 1);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(3, 0, width() - 6, kCaptionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         windowTitle());
    }
    painter.setPen(QColor(0, 0, 0));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so it is
    // shrunk to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton) return;
    if (at.y() < kCaptionHeight) {
        dragging_ = true;
        dragOffset_ = at;
        raise();
        return;
    }
    clientPress(QPoint(at.x(), at.y() - kCaptionHeight));
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !parentWidget()) return;
    // The event position is relative to the panel, which moves itself, so it is mapped to the
    // parent first. Taking off the grab point keeps the same spot of the caption under the mouse.
    move(keepReachable(mapToParent(event->position().toPoint()) - dragOffset_));
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    // Moved out of the way for good: Show, Tile and the next start put it here.
    rememberPlace();
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    if (mayClose_)
        event->accept();
    else
        event->ignore();
}

} // namespace kymata
