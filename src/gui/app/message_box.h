// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every message box of the program goes through here, so that tests can
// answer it instead of a person.
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>

#include <functional>

namespace kymata {

using MessageBoxHandler = std::function<QMessageBox::StandardButton(
    QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon,
    QMessageBox::StandardButtons buttons)>;

// Shows a modal message box (owner may be null) and returns the button chosen.
// Warnings use QMessageBox::Warning (the exclamation icon), errors Critical,
// questions Question. Escape gives Cancel, No or the only button, in that order.
// informative, when given, is shown under the text (what the text is about,
// such as the file's name); a test's handler sees the text alone. texts
// relabels buttons ("Render anyway" on Yes); the handler and the answer still
// speak of the standard buttons.
using ButtonTexts = QList<QPair<QMessageBox::StandardButton, QString>>;
QMessageBox::StandardButton ShowMessageBox(QWidget* owner, const QString& text,
                                           const QString& caption, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           const QString& informative = QString(),
                                           const ButtonTexts& texts = {});

// Replaces the box with handler (tests); an empty handler restores the real box.
// Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace kymata
