// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/curve_dialog.h"

#include "gui/app/app_icon.h"
#include "gui/dialogs/curve_edit.h"
#include "gui/dialogs/curve_plot.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace kymata {

namespace {

// Builds the graph editor's window around one working copy of the curve. The plot holds a
// reference to that copy and changes it during drags, while Reset, z=0 and Mirror change it from
// the dialog and then ask the plot to repaint. EditCurve runs the dialog and copies the result
// back only on OK, so Cancel needs no undo.
QPushButton* MakeButton(QWidget* parent, int id, const QString& text, QRect where) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setGeometry(where);
    // Buttons in a QDialog are auto-default from the start, so Enter would press a focused Reset;
    // OK is made the default separately.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CurveDialog::CurveDialog(QWidget* parent, const Curve& curve, int kind)
    : QDialog(parent), work_(curve), kind_(kind) {
    setObjectName(QStringLiteral("BOWDLG"));
    setWindowTitle(QStringLiteral("Edit Graph"));
    setFixedSize(436, 220);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon_program"));
    icon->setGeometry(30, 20, 32, 32);
    icon->setPixmap(ApplicationIconPixmap());

    auto* reset = MakeButton(this, kIdReset, QStringLiteral("Reset"), QRect(12, 70, 76, 24));
    auto* zero = MakeButton(this, kIdZero, QStringLiteral("z=0"), QRect(12, 102, 76, 24));
    mirror_ = new QCheckBox(QStringLiteral("Mirror"), this);
    mirror_->setObjectName(QString::number(kIdMirror));
    mirror_->setGeometry(14, 134, 76, 20);
    mirror_->setChecked(work_.mirror != 0);

    // The plot's border is drawn around it, so its client origin is (101, 21).
    auto* border = new QFrame(this);
    border->setFrameStyle(QFrame::Box | QFrame::Plain);
    border->setLineWidth(1);
    border->setGeometry(100, 20, CurvePlot::kWidth + 2, CurvePlot::kHeight + 2);
    // The plot gets work_ by reference, not a copy: its drags need no transfer back, and work_
    // must stay the same object while the plot is in use.
    lineWin_ = new CurvePlot(border, work_, kind_);
    lineWin_->move(1, 1);

    auto* ok = MakeButton(this, kIdOk, QStringLiteral("OK"), QRect(150, 184, 80, 26));
    ok->setDefault(true);
    auto* cancel = MakeButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(290, 184, 80, 26));

    connect(reset, &QPushButton::clicked, this, &CurveDialog::Reset);
    connect(zero, &QPushButton::clicked, this, &CurveDialog::ZeroY);
    // The clicked signal comes from the user only, so setChecked in the constructor or in Reset
    // does not run MirrorClicked.
    connect(mirror_, &QCheckBox::clicked, this, &CurveDialog::MirrorClicked);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* CurveDialog::Control(int id) const {
    // Searches by object name through all descendants, so an id works only if the control was
    // named with that number.
    return findChild<QWidget*>(QString::number(id));
}

void CurveDialog::Reset() {
    // Assigned in place, so the plot's reference sees the new points.
    work_ = ResetCurve(kind_);
    mirror_->setChecked(false);
    lineWin_->update();
}

void CurveDialog::ZeroY() {
    // Only the heights go to zero; each x and the mirror flag stay.
    for (CurvePoint& p : work_.points)
        p.y = 0;
    lineWin_->update();
}

void CurveDialog::MirrorClicked(bool checked) {
    work_.mirror = checked ? 1 : 0;
    // Switching on reflects the right half over the left at once. Switching off changes no point,
    // since ApplyMirror returns early, so the former left half is not brought back.
    ApplyMirror(work_);
    lineWin_->update();
}

bool EditCurve(QWidget* parent, Curve& curve, int kind) {
    CurveDialog dialog(parent, curve, kind);
    if (dialog.exec() != QDialog::Accepted) return false;
    curve = dialog.WorkingCurve();
    return true;
}

} // namespace kymata
