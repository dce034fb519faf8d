// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/model/link_dialog.h"

#include "gui/dialogs/curve_dialog.h"
#include "gui/editor/bitmaps.h"
#include "gui/model/dialog_fields.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <utility>

namespace kymata {

namespace {
// Edits a link through a modal form and reports as a bit mask what OK changed. The constructor
// fills the controls from the link and copies its curve, and the graph editor works on that copy,
// so Cancel leaves the link as it was. Toggling a type button reruns updateEnabling, which greys
// out what the type does not use. accept reads the controls back, writes into the link and sets
// the mask that EditLink returns.
constexpr int kFieldLength = 9;
constexpr double kLimit = 999999.0;

// Holds one editor for the whole program, starting as EditCurve. Each dialog copies it when
// constructed, so a new default reaches only dialogs opened later.
LinkDialog::GraphEditor& DefaultGraphEditor() {
    static LinkDialog::GraphEditor editor = EditCurve;
    return editor;
}

QLineEdit* AddEdit(QDialog* dialog, int id, QRect where, const QString& text) {
    auto* edit = new QLineEdit(dialog);
    SetControlId(edit, id);
    edit->setGeometry(where);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMaxLength(kFieldLength);
    edit->setText(text);
    return edit;
}

void AddLabel(QDialog* dialog, const DialogUnits& du, const QString& text, int y, QWidget* buddy) {
    auto* label = new QLabel(text, dialog);
    // One unit lower and 11 high, the label is centred on its 13 unit high edit.
    label->setGeometry(du.rect(24, y + 1, 61, 11));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(buddy);
}

bool ReadField(const QLineEdit* edit, const char* label, int decimals, double& field,
               QStringList& notes) {
    // Both fields share the range 0 to 999999. The decimals passed in must match those the
    // constructor formats the field with: 6 for K, 2 for Z.
    return TakeNumber(edit->text(), QString::fromUtf8(label), 0.0, kLimit, decimals, kFieldLength,
                      field, notes);
}
} // namespace

void LinkDialog::SetDefaultGraphEditor(GraphEditor editor) {
    DefaultGraphEditor() = std::move(editor);
}

LinkDialog::LinkDialog(Link& link, QWidget* parent)
    : QDialog(parent), link_(link), curve_(link.curve), graphEditor_(DefaultGraphEditor()) {
    setWindowTitle(QStringLiteral("Set Link Attributes"));
    setObjectName(QStringLiteral("LINKDLG"));
    const DialogUnits du(font());
    setFixedSize(du.size(152, 194));

    auto* icon = new QLabel(this);
    icon->setPixmap(Bitmaps::Icon(QStringLiteral("icon_program")).pixmap(32, 32));
    // Only the position is in dialog units; the icon keeps its 32 pixels whatever the font.
    icon->setGeometry(QRect(du.rect(6, 6, 0, 0).topLeft(), QSize(32, 32)));

    // Six decimals are cut to nine characters: 12.5 shows as 12.500000, but 1234.5 as 1234.5000.
    stiffnessEdit_ =
        AddEdit(this, 1000, du.rect(87, 18, 48, 13), FormatField(link.stiffness, 6, kFieldLength));
    dampingEdit_ =
        AddEdit(this, 1001, du.rect(87, 42, 48, 13), FormatField(link.damping, 2, kFieldLength));
    stiffnessEdit_->setToolTip(
        QStringLiteral("Stiffness K in N/m, 0 to 999999 (Norm, Hammer, Energy)"));
    dampingEdit_->setToolTip(QStringLiteral("Damping Z in 10\u207B\u2079 N\u00B7s/m, 0 to 999999"));
    AddLabel(this, du, QStringLiteral("K in N/m :"), 18, stiffnessEdit_);
    AddLabel(this, du, QStringLiteral("Z in Ns/m*10<sup>-9</sup> :"), 42, dampingEdit_);

    auto* group = new QGroupBox(QStringLiteral("Type"), this);
    group->setGeometry(du.rect(6, 75, 139, 87));
    // The controls inside the frame are its siblings, not its children, so it goes to the bottom
    // of the stack to stay behind them.
    group->lower();
    // On screen Gum stands above Energy; the ids follow the type numbers.
    const struct {
        int type;
        const char* text;
        int y;
    } rows[] = {{kLinkNorm, "Norm", 90},
                {kLinkHammer, "Hammer", 102},
                {kLinkBow, "Bow", 114},
                {kLinkGum, "Gum", 126},
                {kLinkEnergy, "Energy", 138}};
    // Sharing the dialog as parent makes the buttons exclusive. A link type that matches no row
    // leaves all of them unchecked, and checkedType then gives -1.
    for (const auto& row : rows) {
        auto* radio = new QRadioButton(QString::fromLatin1(row.text), this);
        SetControlId(radio, 1100 + row.type);
        radio->setGeometry(du.rect(18, row.y, 42, 12));
        radio->setChecked(link.linkType == row.type);
        types_[row.type] = radio;
    }

    reverse_ = new QCheckBox(QStringLiteral("Reverse"), this);
    SetControlId(reverse_, 1200);
    reverse_->setGeometry(du.rect(96, 87, 42, 15));
    reverse_->setChecked(link.reverse == 1);

    editGraph_ = new QPushButton(QStringLiteral("Edit graph"), this);
    SetControlId(editGraph_, 101);
    editGraph_->setGeometry(du.rect(96, 114, 42, 18));
    // Enter keeps pressing OK, even while this button has the focus.
    editGraph_->setAutoDefault(false);
    connect(editGraph_, &QPushButton::clicked, this, &LinkDialog::editGraph);

    AddOkCancel(this, du, 166);

    // Connected once every control exists: checking a button fires at once.
    for (QRadioButton* radio : types_)
        connect(radio, &QRadioButton::toggled, this, &LinkDialog::updateEnabling);
    // The buttons were checked before the signals were connected, so the first state has to be set
    // by hand.
    updateEnabling();
    stiffnessEdit_->setFocus();
    stiffnessEdit_->selectAll();
}

void LinkDialog::setGraphEditor(GraphEditor editor) {
    graphEditor_ = std::move(editor);
    updateEnabling();
}

int LinkDialog::checkedType() const {
    // The order in which the types are read back.
    for (int type : {kLinkNorm, kLinkHammer, kLinkBow, kLinkEnergy, kLinkGum})
        if (types_[type]->isChecked()) return type;
    return -1;
}

void LinkDialog::updateEnabling() {
    // Bow reads only its curve, Gum its curve and the damping; Norm is symmetric.
    const bool bow = types_[kLinkBow]->isChecked();
    const bool gum = types_[kLinkGum]->isChecked();
    // Works out every state afresh from the buttons, since one change of type fires toggled twice,
    // for the old button and the new.
    stiffnessEdit_->setEnabled(!bow && !gum);
    dampingEdit_->setEnabled(!bow);
    editGraph_->setEnabled((bow || gum) && graphEditor_ != nullptr);
    reverse_->setEnabled(!types_[kLinkNorm]->isChecked());
}

void LinkDialog::editGraph() {
    if (!graphEditor_) return;
    const int kind = types_[kLinkBow]->isChecked() ? 1 : types_[kLinkGum]->isChecked() ? 2 : 0;
    // Once set, the flag stays: cancelling a second visit to the editor does not undo the curve
    // accepted in the first.
    if (graphEditor_(this, curve_, kind)) curveEdited_ = true;
}

void LinkDialog::accept() {
    int bits = 0;
    QStringList notes;
    if (ReadField(stiffnessEdit_, "K in N/m:", 6, link_.stiffness, notes))
        bits |= kStiffnessChanged;
    if (ReadField(dampingEdit_, "Z in Ns/m*10\u207B\u2079:", 2, link_.damping, notes))
        bits |= kDampingChanged;
    const int type = checkedType();
    // With no button checked the link keeps the type it had.
    if (type >= 0 && type != link_.linkType) {
        link_.linkType = static_cast<std::uint8_t>(type);
        bits |= kTypeChanged;
    }
    const std::uint8_t reverse = reverse_->isChecked() ? 1 : 0;
    if (reverse != link_.reverse) {
        link_.reverse = reverse;
        bits |= kReverseChanged;
    }
    if (curveEdited_) {
        link_.curve = curve_;
        bits |= kCurveEdited;
    }
    // OK never reports 0, which is kept for Cancel. A new K and type give 2 + 4 = 6; no change at
    // all gives 47, the sum of the five bits.
    changes_ = bits != 0 ? bits : kAllFields;
    // Must come before QDialog::accept, while the dialog is still open beneath the message box.
    ShowFieldNotes(this, notes);
    QDialog::accept();
}

int LinkDialog::EditLink(Link& link, QWidget* parent) {
    LinkDialog dialog(link, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.changes() : 0;
}

} // namespace kymata
