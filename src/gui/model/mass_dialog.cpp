// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/model/mass_dialog.h"

#include "gui/editor/bitmaps.h"
#include "gui/model/dialog_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace kymata {

namespace {
// Edits the mass, start displacement and start velocity of a mass element in a modal form. The
// constructor fills three number fields from the element, and nothing is written back until accept
// reads them, clamps them and collects a bit for each changed value. EditMass wraps construction,
// the modal run and the result mask in one call.
constexpr int kFieldLength = 8;
constexpr double kLimit = 999999.0;

QLineEdit* AddEdit(QDialog* dialog, int id, QRect where, double value) {
    auto* edit = new QLineEdit(dialog);
    SetControlId(edit, id);
    edit->setGeometry(where);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMaxLength(kFieldLength);
    // Two decimals within eight characters: 12.5 shows as 12.50, while 123456.78 would need nine
    // and shows as 123456.7.
    edit->setText(FormatField(value, 2, kFieldLength));
    return edit;
}

void AddLabel(QDialog* dialog, const DialogUnits& du, const QString& text, int y, QWidget* buddy) {
    auto* label = new QLabel(text, dialog);
    label->setGeometry(du.rect(24, y + 1, 76, 11));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(buddy);
}

// Takes the field's number clamped to [low, high]; reports whether it changed.
bool ReadField(const QLineEdit* edit, const char* label, double low, double high, double& field,
               QStringList& notes) {
    // Uses the same decimals and length as AddEdit, so a note quotes the value as the field shows
    // it.
    return TakeNumber(edit->text(), QString::fromUtf8(label), low, high, 2, kFieldLength, field,
                      notes);
}
} // namespace

MassDialog::MassDialog(Mass& mass, QWidget* parent) : QDialog(parent), mass_(mass) {
    setWindowTitle(QStringLiteral("Set Mass Attributes"));
    setObjectName(QStringLiteral("MASSDLG"));
    const DialogUnits du(font());
    setFixedSize(du.size(152, 168));

    auto* icon = new QLabel(this);
    icon->setPixmap(Bitmaps::Icon(QStringLiteral("icon_program")).pixmap(32, 32));
    // The corner follows the dialog font, the icon size does not.
    icon->setGeometry(QRect(du.rect(6, 6, 0, 0).topLeft(), QSize(32, 32)));

    massEdit_ = AddEdit(this, 1000, du.rect(102, 18, 30, 13), mass.m);
    z0Edit_ = AddEdit(this, 1001, du.rect(102, 42, 42, 13), mass.z0);
    v0Edit_ = AddEdit(this, 1002, du.rect(102, 66, 30, 13), mass.v0);
    AddLabel(this, du, QStringLiteral("Mass in kg*10<sup>-9</sup> :"), 18, massEdit_);
    AddLabel(this, du, QStringLiteral("z0 in mm:"), 42, z0Edit_);
    AddLabel(this, du, QStringLiteral("v0 in m/s:"), 66, v0Edit_);

    massEdit_->setToolTip(QStringLiteral("The mass m in 10\u207B\u2079 kg, 0.01 to 999999"));
    z0Edit_->setToolTip(QStringLiteral("Start displacement z0 in mm, -999999 to 999999"));
    v0Edit_->setToolTip(QStringLiteral("Start velocity v0 in m/s, -999999 to 999999"));
    AddOkCancel(this, du, 138);
    massEdit_->setFocus();
    massEdit_->selectAll();
}

void MassDialog::accept() {
    int bits = 0;
    QStringList notes;
    // The mass may not reach zero: a typed 0 becomes 0.01, the smallest step of two decimals, and
    // adds a note. The other two fields may be negative.
    if (ReadField(massEdit_, "Mass in kg*10\u207B\u2079:", 0.01, kLimit, mass_.m, notes))
        bits |= kMassChanged;
    if (ReadField(z0Edit_, "z0 in mm:", -kLimit, kLimit, mass_.z0, notes)) bits |= kZ0Changed;
    if (ReadField(v0Edit_, "v0 in m/s:", -kLimit, kLimit, mass_.v0, notes)) bits |= kV0Changed;
    // New m and v0 give 1 + 4 = 5; an OK without changes gives 7, so that 0 means Cancel or a
    // fixed mass.
    changes_ = bits != 0 ? bits : kAllFields;
    ShowFieldNotes(this, notes);
    QDialog::accept();
}

int MassDialog::EditMass(Mass& mass, QWidget* parent) {
    // Returns before a dialog is built, so a fixed mass is never written to.
    if (mass.fixed) return 0;
    MassDialog dialog(mass, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.changes() : 0;
}

} // namespace kymata
