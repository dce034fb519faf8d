// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// BOWDLG, "Edit Graph": edits a characteristic curve by dragging its points.
#include "core/model/curve.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace kymata {

class CurvePlot;

class CurveDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog, also the object names of its controls.
    enum ControlId { kIdOk = 1, kIdCancel = 2, kIdReset = 100, kIdZero = 101, kIdMirror = 102 };

    // Works on a copy of curve; kind is a CurveKind (0 default, 1 Bow, 2 Gum).
    CurveDialog(QWidget* parent, const Curve& curve, int kind);

    // The working copy; after OK it is the result.
    const Curve& WorkingCurve() const { return work_; }
    int Kind() const { return kind_; }
    CurvePlot* LineWin() const { return lineWin_; }
    // The button or check box with this id, or null.
    QWidget* Control(int id) const;

private:
    void Reset();
    void ZeroY();
    void MirrorClicked(bool checked);

    Curve work_;
    int kind_;
    CurvePlot* lineWin_ = nullptr;
    QCheckBox* mirror_ = nullptr;
};

// Runs BOWDLG modally on curve with the given kind. On OK the edited curve is
// copied into curve and the result is true; on Cancel curve is left untouched.
bool EditCurve(QWidget* parent, Curve& curve, int kind);

} // namespace kymata
