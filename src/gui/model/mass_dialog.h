// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MASSDLG: edits the weight, start displacement and start velocity of a mass.
#include "core/model/mass.h"

#include <QDialog>

class QLineEdit;

namespace kymata {

class MassDialog : public QDialog {
    Q_OBJECT
public:
    // Bits of the result: which fields OK changed.
    static constexpr int kMassChanged = 1;
    static constexpr int kZ0Changed = 2;
    static constexpr int kV0Changed = 4;
    static constexpr int kAllFields = 7; // OK without a change

    // Works on mass, which must outlive the dialog; OK writes into it.
    explicit MassDialog(Mass& mass, QWidget* parent = nullptr);

    // The result mask once the dialog has closed: 0 after Cancel.
    int changes() const { return changes_; }

    // Runs the dialog modally on mass and returns the mask. A fixed mass gets
    // no dialog and reports no change.
    static int EditMass(Mass& mass, QWidget* parent = nullptr);

    void accept() override;

private:
    Mass& mass_;
    QLineEdit* massEdit_;
    QLineEdit* z0Edit_;
    QLineEdit* v0Edit_;
    int changes_ = 0;
};

} // namespace kymata
