// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LINKDLG: edits the stiffness, damping, type, direction and curve of a link.
#include "core/model/link.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kymata {

class LinkDialog : public QDialog {
    Q_OBJECT
public:
    // Bits of the result: which fields OK changed.
    static constexpr int kDampingChanged = 1;
    static constexpr int kStiffnessChanged = 2;
    static constexpr int kTypeChanged = 4;
    static constexpr int kReverseChanged = 8;
    static constexpr int kCurveEdited = 32;
    static constexpr int kAllFields = 47; // OK without a change

    // Opens the graph editor on curve with the curve kind (1 Bow, 2 Gum, 0
    // otherwise); true when it closed with OK (and changed curve).
    using GraphEditor = std::function<bool(QWidget* parent, Curve& curve, int kind)>;
    // The graph editor every link dialog uses unless given its own (BOWDLG at
    // first); "Edit graph" stays disabled while there is none.
    static void SetDefaultGraphEditor(GraphEditor editor);

    // Works on link, which must outlive the dialog; OK writes into it.
    explicit LinkDialog(Link& link, QWidget* parent = nullptr);

    void setGraphEditor(GraphEditor editor);
    // The result mask once the dialog has closed: 0 after Cancel.
    int changes() const { return changes_; }

    // Runs the dialog modally on link and returns the mask.
    static int EditLink(Link& link, QWidget* parent = nullptr);

    void accept() override;

private:
    void updateEnabling();
    void editGraph();
    int checkedType() const; // -1 when no type is checked

    Link& link_;
    Curve curve_;
    bool curveEdited_ = false;
    GraphEditor graphEditor_;
    QLineEdit* stiffnessEdit_;
    QLineEdit* dampingEdit_;
    QRadioButton* types_[5];
    QCheckBox* reverse_;
    QPushButton* editGraph_;
    int changes_ = 0;
};

} // namespace kymata
