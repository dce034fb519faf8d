// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/message_box.h"

#include <QAbstractButton>

namespace kymata {

namespace {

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
    QMessageBox box(icon, caption, text, buttons, owner);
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
    MessageBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

} // namespace kymata
