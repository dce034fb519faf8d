// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One fader of the fader panel: a vertical scroll bar (0 at the top, 100 at
// the bottom), the value shown below it and a button that puts it back to 0.
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollBar;

namespace kymata {

class Fader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 36;
    static constexpr int kHeight = 160;
    static constexpr int kCentre = 50;

    // Sends a fader value to the DSP program: the host command (29 or 30),
    // then the value as a 24-bit fraction. Installed by the DSP layer; called
    // only while a board is present.
    using DspSender = std::function<void(int parameter, double value)>;
    static void SetDspSender(DspSender sender);

    // number is 1 or 2, parameter the DSP host command of this fader.
    Fader(QWidget* parent, int number, int parameter);

    int number() const { return number_; }
    int parameter() const { return parameter_; }
    // The current value, -1.00 to +1.00 in steps of 0.01.
    double value() const;
    int position() const;
    // Moves the scroll bar as the user would (the change runs).
    void setPosition(int position);
    // The reset button: back to the centre, and the change runs.
    void reset();
    QScrollBar* scrollBar() const { return bar_; }
    QLabel* valueLabel() const { return label_; }
    QPushButton* resetButton() const { return resetButton_; }

    // v for scroll bar position p: t = (50 - p) / 50, v = (10^t - 1) / 9 for
    // t >= 0, else -(10^-t - 1) / 9, rounded to two decimals.
    static double ValueAt(int position);

signals:
    // The fader moved (or was reset): number 1 or 2 and its new value.
    void changed(int number, double value);

private:
    void change();

    int number_;
    int parameter_;
    QScrollBar* bar_;
    QLabel* label_;
    QPushButton* resetButton_;
};

} // namespace kymata
