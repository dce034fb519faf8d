// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// INFODLG: how many masses and links the document has, and, as kymata-cli
// info says it, its fundamental and whether it is stable at its render rate.
#include <QDialog>

class QLabel;

namespace kymata {

class InfoDialog : public QDialog {
    Q_OBJECT
public:
    // Static 1000 shows masses, 1001 links, in plain decimals; fundamental and
    // stability are shown as given (none: their lines are left out).
    InfoDialog(int masses, int links, const QString& fundamental = QString(),
               const QString& stability = QString(), QWidget* parent = nullptr);

    QString fundamentalText() const;
    QString stabilityText() const;

private:
    QLabel* masses_;
    QLabel* links_;
    QLabel* fundamental_ = nullptr;
    QLabel* stability_ = nullptr;
};

} // namespace kymata
