// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/model/info_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kymata {

// Shows the counts of masses and links and up to two optional text lines in a fixed-size box with
// an OK button. The constructor builds everything once, giving each line a row of the grid as it
// goes. The two text getters read the labels back and give an empty string for a line that was
// left out.
InfoDialog::InfoDialog(int masses, int links, const QString& fundamental, const QString& stability,
                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Info"));
    masses_ = new QLabel(QString::number(masses), this);
    masses_->setObjectName(QStringLiteral("1000"));
    links_ = new QLabel(QString::number(links), this);
    links_->setObjectName(QStringLiteral("1001"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Masses:"), this), 0, 0);
    grid->addWidget(masses_, 0, 1, Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("Links:"), this), 1, 0);
    grid->addWidget(links_, 1, 1, Qt::AlignRight);
    int row = 2;
    // An empty text makes no widgets and leaves row as it is, so the grid has no gap; the null
    // result tells the getters that the line is absent.
    auto addLine = [&](const QString& name, const QString& text) {
        if (text.isEmpty()) return static_cast<QLabel*>(nullptr);
        auto* value = new QLabel(text, this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(new QLabel(name, this), row, 0);
        grid->addWidget(value, row, 1);
        ++row;
        return value;
    };
    fundamental_ = addLine(QStringLiteral("Fundamental:"), fundamental);
    stability_ = addLine(QStringLiteral("Stability:"), stability);
    // By now row is 2, 3 or 4, the first row below the lines shown.
    grid->addWidget(ok, row, 0, 1, 2, Qt::AlignHCenter);
    setFixedSize(sizeHint());
}

QString InfoDialog::fundamentalText() const {
    return fundamental_ ? fundamental_->text() : QString();
}

QString InfoDialog::stabilityText() const {
    return stability_ ? stability_->text() : QString();
}

} // namespace kymata
