// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TEXTDLG: edits the text of a text element.
#include "core/model/text_element.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <string>

class QPlainTextEdit;

namespace kymata {

class TextDialog : public QDialog {
    Q_OBJECT
public:
    // Works on text, which must outlive the dialog; OK writes into it.
    explicit TextDialog(TextElement& text, QWidget* parent = nullptr);

    // Runs the dialog modally; true when OK was pressed.
    static bool EditText(TextElement& text, QWidget* parent = nullptr);

    // The edit's text in the model's form: Windows-1252 bytes, lines ended by
    // CR LF; nothing when it holds a character the code page cannot store.
    static std::optional<std::string> ToModelText(const QString& shown);
    static QString FromModelText(const std::string& bytes);

    void accept() override;

private:
    void limitLength();

    TextElement& text_;
    QPlainTextEdit* edit_;
    QString lastValid_;
};

} // namespace kymata
