// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace kymata {

namespace {

// A box that opens centred on the window it is about (a document, the
// frame), not wherever the window manager puts a new window.
class CentredBox : public QMessageBox {
public:
    CentredBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
               QMessageBox::StandardButtons buttons, QWidget* owner)
        : QMessageBox(icon, caption, text, buttons, owner ? owner->window() : nullptr),
          over_(owner) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        centre();
    }
    // The box settles its size as it shows; it stays centred meanwhile.
    void resizeEvent(QResizeEvent* event) override {
        QMessageBox::resizeEvent(event);
        if (isVisible()) centre();
    }

private:
    void centre() {
        QWidget* over = over_;
        if (!over || !over->isVisible()) return;
        const QRect target(over->mapToGlobal(QPoint(0, 0)), over->size());
        QRect box = frameGeometry();
        box.moveCenter(target.center());
        // Whole on the screen, caption first.
        if (const QScreen* screen = over->screen()) {
            const QRect avail = screen->availableGeometry();
            box.moveRight(std::min(box.right(), avail.right()));
            box.moveBottom(std::min(box.bottom(), avail.bottom()));
            box.moveLeft(std::max(box.left(), avail.left()));
            box.moveTop(std::max(box.top(), avail.top()));
        }
        move(box.topLeft());
    }

    QPointer<QWidget> over_;
};

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

} // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const QString& text,
                                           const QString& caption, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons,
                                           const QString& informative, const ButtonTexts& texts) {
    if (Handler()) return Handler()(owner, text, caption, icon, buttons);
    // Without an owner the box belongs to the window the user works in, else
    // to the program's main window.
    if (!owner) owner = QApplication::activeWindow();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (!owner && top->isVisible() && qobject_cast<QMainWindow*>(top)) owner = top;
    CentredBox box(icon, caption, text, buttons, owner);
    // Wide enough for the whole caption (a file's name in the save question),
    // which the window manager would otherwise cut short.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = box.font();
        bold.setBold(true);
        const int captionWidth = QFontMetrics(bold).horizontalAdvance(caption) + 160;
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        const int most = screen ? screen->availableGeometry().width() * 9 / 10 : 1600;
        label->setMinimumWidth(std::max(label->minimumWidth(), std::min(captionWidth, most) - 120));
    }
    for (const auto& [button, label] : texts)
        if (QAbstractButton* b = box.button(button)) b->setText(label);
    if (!informative.isEmpty()) box.setInformativeText(informative);
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    // A moved-from std::function has an unspecified value, so the assignment below must follow
    // even when the new handler is empty.
    MessageBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

} // namespace kymata
