// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/fader.h"

#include "core/instrument/fader_scale.h"

#include "gui/app/app_state.h"
#include "gui/model/dialog_fields.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <utility>

namespace kymata {

namespace {
// Passes fader movements on: a scroll bar signal or a reset ends in change(), which reads the
// value back from the bar, writes the label, calls the sender if a board is present and emits
// changed. The bar holds the only copy of the position. The sender is one static object shared by
// all faders, so a single SetDspSender call serves them all; while it is empty, change() skips it.
Fader::DspSender& Sender() {
    static Fader::DspSender sender;
    return sender;
}
} // namespace

void Fader::SetDspSender(DspSender sender) {
    Sender() = std::move(sender);
}

double Fader::ValueAt(int position) {
    // One scale for the faders and the MIDI controllers that stand in for them.
    return FaderValueAt(position);
}

Fader::Fader(QWidget* parent, int number, int parameter)
    : QWidget(parent), number_(number), parameter_(parameter) {
    setObjectName(QStringLiteral("Fader"));
    setFixedSize(kWidth, kHeight);

    bar_ = new QScrollBar(Qt::Vertical, this);
    SetControlId(bar_, 101);
    bar_->setGeometry(9, 0, 18, 120);
    bar_->setRange(0, 100);
    bar_->setSingleStep(1);
    bar_->setPageStep(10);
    // Set before the signals are connected, so this does not run change(); the call at the end
    // fills the label.
    bar_->setValue(kCentre);
    bar_->setFocusPolicy(Qt::NoFocus);

    label_ = new QLabel(this);
    SetControlId(label_, 102);
    label_->setGeometry(0, 122, 36, 14);
    label_->setAlignment(Qt::AlignCenter);

    resetButton_ = new QPushButton(QStringLiteral("0"), this);
    SetControlId(resetButton_, 103);
    resetButton_->setGeometry(0, 140, 32, 18);
    resetButton_->setFocusPolicy(Qt::NoFocus);

    const QString side = number_ == 1 ? QStringLiteral("Left") : QStringLiteral("Right");
    bar_->setToolTip(QStringLiteral("Fader %1: sets z0 of the Fader %2 mass, live on the DSP")
                         .arg(number_)
                         .arg(side));
    label_->setToolTip(QStringLiteral("Fader %1 in metres (-1.00 to 1.00)").arg(number_));
    resetButton_->setToolTip(QStringLiteral("Fader %1 back to 0").arg(number_));
    connect(bar_, &QScrollBar::valueChanged, this, &Fader::change);
    // Letting go of the thumb is one more notification, as moving it was.
    connect(bar_, &QScrollBar::sliderReleased, this, &Fader::change);
    connect(resetButton_, &QPushButton::clicked, this, &Fader::reset);
    change();
}

double Fader::value() const {
    return ValueAt(bar_->value());
}

int Fader::position() const {
    return bar_->value();
}

// The bar limits the position to 0 to 100. If it already stands there it emits nothing, and
// change() does not run.
void Fader::setPosition(int position) {
    bar_->setValue(position);
}

void Fader::reset() {
    {
        // With the bar's signals blocked, the call below runs change() exactly once, even when the
        // bar already was at the centre.
        const QSignalBlocker block(bar_);
        bar_->setValue(kCentre);
    }
    change();
}

void Fader::change() {
    const double v = value();
    label_->setText(QString::asprintf("%.2f", v));
    // Calling an empty std::function throws, hence the second test.
    if (DspPresent() && Sender()) Sender()(parameter_, v);
    emit changed(number_, v);
}

} // namespace kymata
