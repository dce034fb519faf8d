// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ABOUTBOX: the icon, the program's line and OK.
#include <QDialog>

namespace kymata {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace kymata
