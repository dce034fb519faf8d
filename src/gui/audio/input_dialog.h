// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// INPUT: a small dialog that asks for one line of text.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

namespace kymata {

class InputDialog : public QDialog {
    Q_OBJECT
public:
    // size counts the terminating zero of the original buffer: the edit takes
    // at most size - 1 characters.
    InputDialog(QWidget* parent, const QString& caption, const QString& prompt, const QString& text,
                int size);
    QLineEdit* edit() const { return edit_; }
    QLabel* prompt() const { return prompt_; }
    QString text() const;
    // Cancel and Escape end with 2; OK with 1.
    void reject() override;
    void accept() override;

private:
    QLabel* prompt_;
    QLineEdit* edit_;
};

// Runs INPUT with prompt; on OK (1) text holds what was typed (at most
// size - 1 characters); on Cancel (2) text is untouched.
int AskText(QWidget* parent, const QString& prompt, QString& text, int size);

// Asks for a 32-bit integer, showing value first. value changes only on OK
// and only when the whole text is an integer. Returns the dialog's result.
int AskInteger(QWidget* parent, const QString& prompt, int& value);

// Parses a whole text as a 32-bit integer (surrounding blanks allowed).
bool ParseWholeInteger(const QString& text, int* value);

// Tests answer the dialog themselves; an empty runner restores it.
using AskTextRunner =
    std::function<int(QWidget* parent, const QString& prompt, QString& text, int size)>;
AskTextRunner SetAskTextRunner(AskTextRunner runner);

} // namespace kymata
