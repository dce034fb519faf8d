// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/audio/input_dialog.h"

#include "gui/app/app_icon.h"
#include "gui/model/dialog_fields.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdint>

namespace kymata {

namespace {

// Asks for a line of text or an integer through a small modal dialog. AskInteger formats its
// number and goes through AskText, which hands the question to the runner held here if one is set
// and otherwise runs an InputDialog. The runner is one static shared by the whole program, so a
// replacement stays in force until SetAskTextRunner is called again. Either way the caller's text
// is passed by reference and the result is 1 for OK.
AskTextRunner& Runner() {
    static AskTextRunner runner;
    return runner;
}

} // namespace

InputDialog::InputDialog(QWidget* parent, const QString& caption, const QString& prompt,
                         const QString& text, int size)
    : QDialog(parent) {
    setWindowTitle(caption);
    // Positions and sizes are given in dialog units based on the font, so the layout grows with
    // it; only the icon keeps a fixed 32 x 32 pixels.
    const DialogUnits units(font());
    auto rect = [&](int x, int y, int w, int h) { return units.rect(x, y, w, h); };
    setFixedSize(units.size(125, 108));

    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIconPixmap());
    icon->move(rect(12, 12, 0, 0).topLeft());
    icon->resize(32, 32);
    prompt_ = new QLabel(prompt, this);
    prompt_->setObjectName(QStringLiteral("100"));
    prompt_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    prompt_->setGeometry(rect(6, 36, 48, 9));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("101"));
    // Set before the text, so an initial text that is too long is cut as well. A size of 17 allows
    // 16 characters, and a size of 0 or less allows none.
    edit_->setMaxLength(std::max(0, size - 1));
    edit_->setText(text);
    edit_->setGeometry(rect(60, 36, 54, 12));
    prompt_->setBuddy(edit_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setGeometry(rect(12, 78, 42, 18));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    // Without this, Cancel would become the default button while it has the focus, and Enter would
    // press it.
    cancel->setAutoDefault(false);
    cancel->setGeometry(rect(72, 78, 42, 18));
    connect(ok, &QPushButton::clicked, this, &InputDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &InputDialog::reject);
    edit_->selectAll();
    edit_->setFocus();
}

QString InputDialog::text() const {
    return edit_->text();
}

void InputDialog::accept() {
    done(1);
}

void InputDialog::reject() {
    // QDialog's own reject would end with 0, while callers expect 2.
    done(2);
}

int AskText(QWidget* parent, const QString& prompt, QString& text, int size) {
    if (Runner()) return Runner()(parent, prompt, text, size);
    InputDialog dialog(parent, QStringLiteral("Input"), prompt, text, size);
    // Whatever is not 1 counts as Cancel, so callers see just two results.
    const int result = dialog.exec() == 1 ? 1 : 2;
    if (result == 1) text = dialog.text().left(std::max(0, size - 1));
    return result;
}

bool ParseWholeInteger(const QString& text, int* value) {
    bool ok = false;
    // Parsing in 64 bits lets the range test see values just outside 32 bits: 2147483648 parses
    // but is then refused. On failure value is not written.
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

int AskInteger(QWidget* parent, const QString& prompt, int& value) {
    QString text = QString::number(value);
    const int result = AskText(parent, prompt, text, 17);
    if (result == 1) {
        int parsed = 0;
        // Text that is no integer leaves value alone, yet the result is still 1, so a caller
        // cannot tell from the result whether a number was taken.
        if (ParseWholeInteger(text, &parsed)) value = parsed;
    }
    return result;
}

AskTextRunner SetAskTextRunner(AskTextRunner runner) {
    AskTextRunner previous = std::move(Runner());
    // The moved-from runner has no defined content until this assignment gives it one.
    Runner() = std::move(runner);
    return previous;
}

} // namespace kymata
