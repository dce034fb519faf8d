// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spectrum of a sound over a logarithmic frequency axis in dB, both
// channels, with a marker at each mode the model is predicted to ring at.
#include "gui/instrument/frequency_levels.h"

#include <QWidget>

#include <vector>

namespace kymata {

class FrequencyView : public QWidget {
    Q_OBJECT
public:
    explicit FrequencyView(QWidget* parent = nullptr);

    // Nothing drawn but the axes and a note until the spectra come.
    void setSampleRate(int sampleRate);
    void setSpectra(FrequencyLevels left, FrequencyLevels right);
    void clearSpectra();
    bool hasSpectra() const { return !left_.db.empty(); }
    // The predicted modes in Hz; those outside the axis are not drawn. A mode
    // whose weight in heardWeights (when given) is below kHeardFraction is not
    // heard, and its marker is drawn faint.
    void setModes(std::vector<double> modesHz, std::vector<double> heardWeights = {});
    const std::vector<double>& modes() const { return modes_; }
    bool modeHeard(std::size_t i) const;

    // The axis: frequency at pixel x and back, over the plot area of rect.
    double frequencyAt(const QRect& rect, double x) const;
    double xOf(const QRect& rect, double hz) const;
    // The plot area inside the widget's rect (without the axis labels).
    QRect plotRect(const QRect& rect) const;
    // The axis labels of rect: each inside rect, none over another.
    struct AxisLabel {
        QRect box;
        QString text;
        int alignment;
    };
    std::vector<AxisLabel> axisLabels(const QRect& rect) const;
    // The markers drawn now: the x of each mode inside the axis (for tests).
    std::vector<int> markerPixels() const;

    void paintSpectrum(QPainter& painter, const QRect& rect) const;

    QSize sizeHint() const override { return {640, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double lowHz() const;
    double highHz() const;
    void drawCurve(QPainter& painter, const QRect& rect, const FrequencyLevels& s,
                   const QColor& color, double topDb) const;
    double topDb() const;

    int sampleRate_ = 0;
    FrequencyLevels left_;
    FrequencyLevels right_;
    std::vector<double> modes_;
    std::vector<double> heard_;
    int hoverX_ = -1;
};

} // namespace kymata
