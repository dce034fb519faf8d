/*
 * A fader widget that computes its own scale: ValueAt() turns the scroll bar's position into a
 * value, and change() shows it in the label, hands it to the shared DSP sender and emits
 * changed(). Bar movement, thumb release and reset all lead to change(). The bar's position is the
 * only state behind the value.
 */
#include "gui/editor/fader_win.h"

#include "gui/app/app_state.h"
#include "gui/model/dialog_fields.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <utility>

namespace kymata {

namespace {
FaderWin::DspSender& Sender() {
    static FaderWin::DspSender sender;
    return sender;
}
} // namespace

void FaderWin::SetDspSender(DspSender sender) {
    Sender() = std::move(sender);
}

double FaderWin::ValueAt(int position) {
    // Position 50 gives 0 and the ends give 1 and -1, with finer steps near the centre. Position
    // 25: t = 0.5, v = (3.162 - 1) / 9 = 0.24; position 75 gives -0.24.
    const double t = (kCentre - position) / 50.0;
    const double v = t >= 0 ? (std::pow(10.0, t) - 1) / 9 : -(std::pow(10.0, -t) - 1) / 9;
    // Two decimals, as the value is shown and read back.
    return QString::asprintf("%.2f", v).toDouble();
}

FaderWin::FaderWin(QWidget* parent, int number, int parameter)
    : QWidget(parent), number_(number), parameter_(parameter) {
    setObjectName(QStringLiteral("FaderWin"));
    setFixedSize(kWidth, kHeight);

    bar_ = new QScrollBar(Qt::Vertical, this);
    SetControlId(bar_, 101);
    bar_->setGeometry(9, 0, 18, 120);
    bar_->setRange(0, 100);
    bar_->setSingleStep(1);
    bar_->setPageStep(10);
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

    connect(bar_, &QScrollBar::valueChanged, this, &FaderWin::change);
    // Letting go of the thumb is one more notification, as moving it was.
    connect(bar_, &QScrollBar::sliderReleased, this, &FaderWin::change);
    connect(resetButton_, &QPushButton::clicked, this, &FaderWin::reset);
    change();
}

double FaderWin::value() const {
    return ValueAt(bar_->value());
}

int FaderWin::position() const {
    return bar_->value();
}

void FaderWin::setPosition(int position) {
    bar_->setValue(position);
}

void FaderWin::reset() {
    {
        // Keeps the bar's valueChanged from running change() as well, so a reset notifies once,
        // whether or not the bar was off centre.
        const QSignalBlocker block(bar_);
        bar_->setValue(kCentre);
    }
    change();
}

void FaderWin::change() {
    const double v = value();
    label_->setText(QString::asprintf("%.2f", v));
    // The sender stays empty until one is installed, and calling an empty std::function throws.
    if (DspPresent() && Sender()) Sender()(parameter_, v);
    emit changed(number_, v);
}

} // namespace kymata
