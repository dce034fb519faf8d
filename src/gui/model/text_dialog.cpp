// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/model/text_dialog.h"

#include "gui/editor/bitmaps.h"
#include "gui/model/codepage.h"
#include "gui/model/dialog_fields.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace kymata {

namespace {

// Qt 6.4 reads the first format of pasted data without checking there is one, and
// the desktop's clipboard offers none until something has been copied: such a
// paste is skipped instead of crashing.
class TextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override {
        if (source == nullptr || source->formats().isEmpty()) return;
        QPlainTextEdit::insertFromMimeData(source);
    }
};

} // namespace

std::optional<std::string> TextDialog::ToModelText(const QString& shown) {
    QString text = shown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToCp1252(text);
}

QString TextDialog::FromModelText(const std::string& bytes) {
    QString text = FromCp1252(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

TextDialog::TextDialog(TextElement& text, QWidget* parent) : QDialog(parent), text_(text) {
    setWindowTitle(QStringLiteral("Text"));
    setObjectName(QStringLiteral("TEXTDLG"));
    const DialogUnits du(font());
    setFixedSize(du.size(152, 168));

    auto* icon = new QLabel(this);
    icon->setPixmap(Bitmaps::Icon(QStringLiteral("icon_program")).pixmap(32, 32));
    icon->setGeometry(QRect(du.rect(6, 6, 0, 0).topLeft(), QSize(32, 32)));

    edit_ = new TextEdit(this);
    edit_->setToolTip(QStringLiteral("The text shown on the canvas, up to 79 characters"));
    SetControlId(edit_, 1000);
    edit_->setGeometry(du.rect(42, 24, 90, 54));
    edit_->setTabChangesFocus(true);
    lastValid_ = FromModelText(text.textString());
    edit_->setPlainText(lastValid_);
    edit_->selectAll();
    connect(edit_, &QPlainTextEdit::textChanged, this, &TextDialog::limitLength);

    AddOkCancel(this, du, 138);
    edit_->setFocus();
}

// The field holds 79 characters of Windows-1252; typing or pasting past that,
// or a character the code page has no byte for, is refused with a beep and the
// text stays as it was.
void TextDialog::limitLength() {
    const QString now = edit_->toPlainText();
    const std::optional<std::string> bytes = ToModelText(now);
    if (bytes && static_cast<int>(bytes->size()) <= TextElement::kMaxTextLength) {
        lastValid_ = now;
        return;
    }
    const int position = edit_->textCursor().position();
    const int excess = static_cast<int>(now.size() - lastValid_.size());
    const QSignalBlocker block(edit_);
    edit_->setPlainText(lastValid_);
    QTextCursor cursor = edit_->textCursor();
    cursor.setPosition(std::clamp(position - excess, 0, static_cast<int>(lastValid_.size())));
    edit_->setTextCursor(cursor);
    QApplication::beep();
}

void TextDialog::accept() {
    // limitLength keeps the text storable and within its field.
    text_.setText(ToModelText(edit_->toPlainText()).value_or(text_.textString()));
    QDialog::accept();
}

bool TextDialog::EditText(TextElement& text, QWidget* parent) {
    TextDialog dialog(text, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kymata
