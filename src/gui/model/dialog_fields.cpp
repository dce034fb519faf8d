// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/model/dialog_fields.h"

#include "gui/app/message_box.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace kymata {

QString FormatField(double value, int decimals, int maxLength) {
    // The width of 3 pads short numbers with spaces on the left, so 5 without decimals becomes "
    // 5"; TakeNumber trims this for its notes. A negative maxLength means no limit. Otherwise the
    // text is cut, not rounded: 1234.567 with three decimals and a limit of 6 gives "1234.5".
    QString text = QString::asprintf("%3.*f", decimals, value);
    if (maxLength >= 0 && text.size() > maxLength) text.truncate(maxLength);
    return text;
}

// Returns true when field has really changed, not whenever the input was valid. With a range of 0
// to 100 and a field of 100, "150" adds a note, is clamped to 100 and returns false. Text that is
// no number leaves the field as it was. Notes are appended, so one list can collect those of
// several fields for ShowFieldNotes.
bool TakeNumber(const QString& text, const QString& label, double low, double high, int decimals,
                int maxLength, double& field, QStringList& notes) {
    const std::optional<double> number = ParseNumber(text);
    if (!number) {
        notes.append(
            QStringLiteral("%1 \"%2\" is not a number: %3 stays.")
                .arg(label, text.trimmed(), FormatField(field, decimals, maxLength).trimmed()));
        return false;
    }
    const double value = std::clamp(*number, low, high);
    if (value != *number)
        notes.append(
            QStringLiteral("%1 %2 is out of range: %3 is taken.")
                .arg(label, text.trimmed(), FormatField(value, decimals, maxLength).trimmed()));
    if (value == field) return false;
    field = value;
    return true;
}

void ShowFieldNotes(QWidget* dialog, const QStringList& notes) {
    if (notes.isEmpty()) return;
    ShowMessageBox(dialog, notes.join(QLatin1Char('\n')), dialog->windowTitle(),
                   QMessageBox::Information);
}

std::optional<double> ParseNumber(const QString& text) {
    // Accepts forms such as "5.", ".5" and "1e3", and refuses "inf", "nan" and a decimal comma.
    // The sign is captured apart from the digits because from_chars does not take a leading plus.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*([+-]?)((\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)\s*$)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const std::string digits = match.captured(2).toStdString();
    const bool negative = match.captured(1) == QLatin1String("-");
    double value = 0.0;
    // from_chars ignores the locale, so a decimal point is a point everywhere.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Either too large (infinity) or too small (zero); tell them apart by
        // the exponent's sign.
        const bool tiny =
            digits.find("e-") != std::string::npos || digits.find("E-") != std::string::npos;
        // "1e400" becomes infinity and "1e-400" zero, so TakeNumber can clamp an oversized entry
        // to its limit and need not reject it. The sign is applied afterwards, which sends
        // "-1e400" to the lower limit.
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

void SetControlId(QWidget* widget, int id) {
    widget->setProperty("controlId", id);
}

int ControlId(const QWidget* widget) {
    // A widget that was never given an id yields -1.
    const QVariant id = widget->property("controlId");
    return id.isValid() ? id.toInt() : -1;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the letters, as the system computes its base unit.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing the width of the 52 letters by 26 gives twice their average; adding 1 before
    // halving rounds to nearest. A width of 364 gives 14, then 15 / 2 = 7.
    baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    baseY_ = metrics.height();
    if (baseX_ < 1) baseX_ = 1;
    if (baseY_ < 1) baseY_ = 1;
}

QRect DialogUnits::rect(int x, int y, int w, int h) const {
    // A unit is a quarter of the base width across and an eighth of the base height down.
    // Multiplying first keeps the fraction: with a base width of 7, 42 units make 294 / 4 = 73
    // pixels, while 7 / 4 taken first would give 42.
    return QRect(x * baseX_ / 4, y * baseY_ / 8, w * baseX_ / 4, h * baseY_ / 8);
}

QSize DialogUnits::size(int w, int h) const {
    return QSize(w * baseX_ / 4, h * baseY_ / 8);
}

// y is in dialog units, like the fixed positions across. The buttons are placed directly, without
// a layout, and belong to the dialog as its children.
void AddOkCancel(QDialog* dialog, const DialogUnits& du, int y) {
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    SetControlId(ok, 1);
    ok->setGeometry(du.rect(12, y, 42, 18));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    SetControlId(cancel, 2);
    cancel->setGeometry(du.rect(96, y, 42, 18));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace kymata
