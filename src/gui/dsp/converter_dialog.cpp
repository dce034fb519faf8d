// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dsp/converter_dialog.h"

#include "core/dsp/converter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kymata {
namespace {

// Edits the caller's converter settings directly: a handler writes the changed field into s_,
// refreshes what depends on it and calls apply(). There is no working copy, so closing the dialog
// by any route keeps the changes. The constructor fills the controls from s_ before it connects
// the scroll bars, and ends with one apply() for the initial state. Data flows back from s_ to the
// controls through showFields() and showTexts(), which must therefore run after the fields are
// written.
template <typename W> W* Named(W* w, int id) {
    w->setObjectName(QStringLiteral("id%1").arg(id));
    return w;
}

} // namespace

ConverterDialog::ConverterDialog(ConverterSettings& settings, std::function<void()> onChange,
                                 QWidget* parent)
    : QDialog(parent), s_(settings), apply_(std::move(onChange)) {
    setWindowTitle(QStringLiteral("AD/DA-Wandler"));

    auto* rates = new QGroupBox(QStringLiteral("Abtastrate"), this);
    r48000_ = Named(new QRadioButton(QStringLiteral("48 kHz"), rates), kRate48000);
    r44100_ = Named(new QRadioButton(QStringLiteral("44,1 kHz"), rates), kRate44100);
    r24000_ = Named(new QRadioButton(QStringLiteral("24 kHz"), rates), kRate24000);
    r12000_ = Named(new QRadioButton(QStringLiteral("12 kHz "), rates), kRate12000);
    r6000_ = Named(new QRadioButton(QStringLiteral("6 kHz"), rates), kRate6000);
    // Makes the five rates mutually exclusive; showFields() finds this group again through
    // r48000_.
    auto* group = new QButtonGroup(this);
    auto* rateLayout = new QVBoxLayout(rates);
    for (QRadioButton* b : {r48000_, r44100_, r24000_, r12000_, r6000_}) {
        group->addButton(b);
        rateLayout->addWidget(b);
        // clicked fires once per user action, whereas toggled would also fire for the button being
        // switched off and for setChecked calls.
        connect(b, &QRadioButton::clicked, this, &ConverterDialog::rateClicked);
    }

    gainLeft_ =
        Named(new QCheckBox(QStringLiteral("Verst. AD-Links:    +40dB (x100)"), this), kGainLeft);
    gainRight_ =
        Named(new QCheckBox(QStringLiteral("Verst. AD-Rechts: +40dB (x100)"), this), kGainRight);
    digital_ = Named(new QCheckBox(QStringLiteral("AES/EBU       (digitaler Eingang)"), this),
                     kDigitalInput);

    auto* out = new QGroupBox(QStringLiteral("Ausgang"), this);
    volume_ = Named(new QScrollBar(Qt::Vertical, out), kVolume);
    balance_ = Named(new QScrollBar(Qt::Horizontal, out), kBalance);
    volumeText_ = Named(new QLabel(out), kVolumeText);
    balanceText_ = Named(new QLabel(out), kBalanceText);
    // A vertical bar has its minimum at the top, so the position is the inverse of the volume:
    // position 0 is volume 6 and position 76 is volume -70.
    volume_->setRange(0, 76);
    balance_->setRange(0, 120);
    for (QScrollBar* bar : {volume_, balance_}) {
        bar->setSingleStep(1);
        bar->setPageStep(10);
    }
    volume_->setMinimumHeight(120);
    balance_->setMinimumWidth(120);
    auto* outLayout = new QGridLayout(out);
    outLayout->addWidget(new QLabel(QStringLiteral("Volume"), out), 0, 0);
    outLayout->addWidget(volume_, 1, 0, Qt::AlignHCenter);
    outLayout->addWidget(volumeText_, 2, 0);
    outLayout->addWidget(new QLabel(QStringLiteral("Balance"), out), 0, 1);
    outLayout->addWidget(balance_, 1, 1, Qt::AlignVCenter);
    outLayout->addWidget(balanceText_, 2, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* left = new QVBoxLayout;
    left->addWidget(rates);
    left->addWidget(gainLeft_);
    left->addWidget(gainRight_);
    left->addWidget(digital_);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(out);
    right->addWidget(ok, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    // Setup: fields into the controls, then one send.
    showFields();
    // Set before valueChanged is connected; otherwise loading would write to s_ and call apply()
    // early. A stored volume of -10 gives position 16. A value outside the range is clamped by the
    // bar alone and stays in s_ until the bar moves.
    volume_->setValue(6 - s_.volume);
    balance_->setValue(s_.balance);
    showTexts();

    connect(gainLeft_, &QCheckBox::clicked, this, [this](bool on) {
        s_.gainLeft = on ? 1 : 0;
        apply();
    });
    connect(gainRight_, &QCheckBox::clicked, this, [this](bool on) {
        s_.gainRight = on ? 1 : 0;
        apply();
    });
    connect(digital_, &QCheckBox::clicked, this, [this](bool on) {
        // The digital input runs at 48 kHz: either way the rate switches there.
        s_.rate48000 = 1;
        s_.rate44100 = s_.rate24000 = s_.rate12000 = s_.rate6000 = 0;
        s_.digitalInput = on ? 1 : 0;
        // Needed because the handler has just changed the rate fields. It checks buttons by
        // setChecked, which does not emit clicked, so rateClicked() does not run and apply() is
        // called once.
        showFields();
        apply();
    });
    // valueChanged reports dragging, keys and wheel alike, so a single drag can call apply() many
    // times.
    connect(volume_, &QScrollBar::valueChanged, this, [this](int position) {
        s_.volume = 6 - position;
        showTexts();
        apply();
    });
    connect(balance_, &QScrollBar::valueChanged, this, [this](int position) {
        s_.balance = position;
        showTexts();
        apply();
    });
    apply();
}

// Ids that are not rates, such as kGainLeft, give null, so callers must check the result unless
// they pass one of the five.
QRadioButton* ConverterDialog::rateButton(int id) const {
    switch (id) {
    case kRate44100:
        return r44100_;
    case kRate48000:
        return r48000_;
    case kRate24000:
        return r24000_;
    case kRate12000:
        return r12000_;
    case kRate6000:
        return r6000_;
    default:
        return nullptr;
    }
}

QCheckBox* ConverterDialog::checkBox(int id) const {
    switch (id) {
    case kGainLeft:
        return gainLeft_;
    case kGainRight:
        return gainRight_;
    case kDigitalInput:
        return digital_;
    default:
        return nullptr;
    }
}

// Only the value 1 counts as set; any other number in a field shows as unchecked.
void ConverterDialog::showFields() {
    // An exclusive group cannot show "none checked" once one was: lift it
    // while the fields are shown (a document at 22.05 kHz checks none).
    QButtonGroup* group = r48000_->group();
    group->setExclusive(false);
    r44100_->setChecked(s_.rate44100 == 1);
    r48000_->setChecked(s_.rate48000 == 1);
    r24000_->setChecked(s_.rate24000 == 1);
    r12000_->setChecked(s_.rate12000 == 1);
    r6000_->setChecked(s_.rate6000 == 1);
    // Restored after the last rate button is set, so that the next click again unchecks the
    // others.
    group->setExclusive(true);
    gainLeft_->setChecked(s_.gainLeft == 1);
    gainRight_->setChecked(s_.gainRight == 1);
    digital_->setChecked(s_.digitalInput == 1);
}

// Formats the values in s_ and not the bar positions, so s_ must be updated before the call.
void ConverterDialog::showTexts() {
    volumeText_->setText(QString::fromStdString(VolumeText(s_.volume)));
    balanceText_->setText(QString::fromStdString(BalanceText(s_.balance)));
}

// The group has already switched the buttons when clicked arrives, so reading all five leaves one
// flag set: a click on 24 kHz stores 1 in rate24000 and 0 in the other four. The digital input
// flag is not touched.
void ConverterDialog::rateClicked() {
    s_.rate44100 = r44100_->isChecked() ? 1 : 0;
    s_.rate48000 = r48000_->isChecked() ? 1 : 0;
    s_.rate24000 = r24000_->isChecked() ? 1 : 0;
    s_.rate12000 = r12000_->isChecked() ? 1 : 0;
    s_.rate6000 = r6000_->isChecked() ? 1 : 0;
    apply();
}

} // namespace kymata
