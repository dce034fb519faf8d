// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// INFODLG: how many masses and links the document has.
#include <QDialog>

class QLabel;

namespace kymata {

class InfoDialog : public QDialog {
    Q_OBJECT
public:
    // Static 1000 shows masses, 1001 links, in plain decimals.
    InfoDialog(int masses, int links, QWidget* parent = nullptr);

private:
    QLabel* masses_;
    QLabel* links_;
};

} // namespace kymata
