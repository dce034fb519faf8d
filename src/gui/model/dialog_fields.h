// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the element dialogs: number fields, control ids and the
// dialog-unit layout of the dialog templates.
#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace kymata {

// Fixed-point text with the given decimals (at least 3 characters), cut to
// maxLength characters: 999999 with 2 decimals in 8 characters reads 999999.0.
QString FormatField(double value, int decimals, int maxLength);

// The number in text: optional sign, digits, optional fraction, optional
// exponent, nothing else but surrounding blanks. Anything else gives nothing.
// A number too large for a double reads as +-infinity (callers clamp).
std::optional<double> ParseNumber(const QString& text);

// Reads a number field on OK into field, clamped to [low, high]; true when the
// value changed. When the user's number was clamped, or was no number and the
// old value stays, a line for the user is added to notes (the value as the
// field shows it: decimals, cut to maxLength).
bool TakeNumber(const QString& text, const QString& label, double low, double high, int decimals,
                int maxLength, double& field, QStringList& notes);
// Shows the notes, if any, in one message box over the dialog before it
// closes, under the dialog's caption.
void ShowFieldNotes(QWidget* dialog, const QStringList& notes);

// Dialog controls carry the numeric id of their template in a property, so the
// editor, tests and scripts can find them as the templates name them.
void SetControlId(QWidget* widget, int id);
int ControlId(const QWidget* widget);
template <typename T> T* FindControl(const QWidget* dialog, int id) {
    for (T* child : dialog->findChildren<T*>())
        if (ControlId(child) == id) return child;
    return nullptr;
}

// Converts template positions in dialog units to pixels for the dialog's font,
// the way dialog templates are laid out: 4 units per average character width,
// 8 per character height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect rect(int x, int y, int w, int h) const;
    QSize size(int w, int h) const;

private:
    int baseX_;
    int baseY_;
};

// The "OK" (id 1, default, accepts) and "Cancel" (id 2, rejects) buttons of the
// element dialogs: 42 x 18 units at x 12 and 96 on the row at y.
void AddOkCancel(QDialog* dialog, const DialogUnits& du, int y);

} // namespace kymata
