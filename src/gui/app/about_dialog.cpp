// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/about_dialog.h"

#include "gui/app/app_icon.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kymata {

// Builds the whole about box in its constructor: the icon spans two rows on the left, the two
// texts stand beside it and OK is centred beneath. The widgets have the dialog as parent, so Qt
// deletes them with it and no pointers are kept.
AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Kymata"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(ApplicationIconPixmap());
    auto* line = new QLabel(QStringLiteral("Physical Modelling Editor / Renderer V2.0"), this);
    line->setObjectName(QStringLiteral("line"));
    auto* more = new QLabel(QStringLiteral("Masses, links and a sound: draw a model, press "
                                           "Return and listen."),
                            this);
    more->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(line, 0, 1);
    grid->addWidget(more, 1, 1);
    grid->addWidget(ok, 2, 0, 1, 2, Qt::AlignHCenter);
    // Must follow the filling of the grid, since the size hint is computed from the layout's
    // contents.
    setFixedSize(sizeHint());
}

} // namespace kymata
