// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/frequency_view.h"

#include "core/analysis/modes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

// Paints the spectra of two channels over a logarithmic frequency axis and a level axis spanning
// 100 dB, with the modes as vertical lines and the frequency under the mouse as text. The setters
// only store their data and ask for a repaint; paintSpectrum works out the ranges afresh each
// time. Grid, labels, modes and curves all place frequencies through xOf, whose inverse is
// frequencyAt, so a change to the axis must be made in both. A sample rate of zero or less means
// there is no sound to show.
constexpr double kRangeDb = 100.0;
constexpr double kLowestHz = 10.0;

const QColor kBackground(250, 250, 250);
const QColor kGrid(225, 225, 225);
const QColor kLeft(30, 80, 160);
const QColor kRight(40, 150, 90);
const QColor kMode(230, 120, 20);
const QColor kFaintMode(230, 190, 150); // a mode the model does not make heard

QString HzText(double hz) {
    if (hz >= 1000.0) return QStringLiteral("%1 kHz").arg(hz / 1000.0, 0, 'g', 3);
    return QStringLiteral("%1 Hz").arg(hz, 0, 'g', 3);
}

} // namespace

FrequencyView::FrequencyView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 120);
    // Without tracking, Qt sends move events only while a button is held, and the frequency
    // readout would not follow the mouse.
    setMouseTracking(true);
}

void FrequencyView::setSampleRate(int sampleRate) {
    sampleRate_ = sampleRate;
    update();
}

void FrequencyView::setSpectra(FrequencyLevels left, FrequencyLevels right) {
    left_ = std::move(left);
    right_ = std::move(right);
    update();
}

// Empty spectra have a bin step of 0, so the axis starts at kLowestHz until new ones are set.
void FrequencyView::clearSpectra() {
    left_ = {};
    right_ = {};
    update();
}

void FrequencyView::setModes(std::vector<double> modesHz, std::vector<double> heardWeights) {
    modes_ = std::move(modesHz);
    heard_ = std::move(heardWeights);
    update();
}

// When the weights do not match the modes in number, every mode counts as heard; the same test
// keeps heard_[i] within bounds.
bool FrequencyView::modeHeard(std::size_t i) const {
    return heard_.size() != modes_.size() || heard_[i] >= kHeardFraction;
}

// The axis does not start below the first bin above 0 Hz: at 44100 Hz a 1024-point spectrum has a
// step of about 43 Hz and starts there, while a 32768-point one starts at 10 Hz. The result is
// always positive, as the logarithms in xOf need.
double FrequencyView::lowHz() const {
    return std::max(kLowestHz, left_.binHz);
}

// At least one octave above lowHz, so that the logarithm xOf divides by cannot be zero.
double FrequencyView::highHz() const {
    return std::max(lowHz() * 2.0, sampleRate_ / 2.0);
}

QRect FrequencyView::plotRect(const QRect& rect) const {
    // Room for the labels in the widget's font, whatever its size: the widest
    // level on the left, a line of frequencies below, half of the last
    // frequency to the right and half a level's height above.
    const QFontMetrics fm = fontMetrics();
    const int left = fm.horizontalAdvance(QStringLiteral("-100 dB")) + 8;
    const int bottom = fm.height() + 4;
    const int right = fm.horizontalAdvance(QStringLiteral("20 kHz")) / 2 + 4;
    const int top = fm.height() / 2 + 2;
    return rect.adjusted(left, top, -right, -bottom);
}

std::vector<FrequencyView::AxisLabel> FrequencyView::axisLabels(const QRect& rect) const {
    std::vector<AxisLabel> labels;
    if (sampleRate_ <= 0) return labels;
    const QRect plot = plotRect(rect);
    const QFontMetrics fm = fontMetrics();
    // Frequencies under their grid lines, kept inside the plot's width so that
    // the first does not meet the lowest level and the last is not cut.
    for (double decade = 10.0; decade <= highHz(); decade *= 10.0) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double hz = decade * m;
            if (hz < lowHz() || hz > highHz()) continue;
            const QString text = HzText(hz);
            const int w = fm.horizontalAdvance(text) + 2;
            const int x = int(std::lround(xOf(rect, hz)));
            // The inner max keeps the upper limit from falling below the lower one in a narrow
            // widget, which std::clamp does not allow.
            const int x0 =
                std::clamp(x - w / 2, plot.left(), std::max(plot.left(), rect.right() + 1 - w));
            const QRect box(x0, plot.bottom() + 2, w, fm.height());
            // A label that would run into the one before it is left out.
            if (!labels.empty() && labels.back().box.right() + 4 > box.left()) continue;
            labels.push_back({box, text, Qt::AlignHCenter | Qt::AlignTop});
        }
    }
    // Levels beside their grid lines, kept above the frequencies' line; one
    // that would run into the one above it is left out.
    int lastBottom = rect.top() - 1;
    // The offsets run down from topDb(): with a top of -10 dB the labels read -10, -30 and so on
    // to -110 dB.
    for (double db = 0; db <= kRangeDb; db += 20.0) {
        const int y = plot.top() + int(std::lround(db / kRangeDb * plot.height()));
        const int h = fm.height();
        const int y0 = std::clamp(y - h / 2, rect.top(), plot.bottom() + 1 - h);
        if (y0 <= lastBottom) continue;
        lastBottom = y0 + h - 1;
        labels.push_back({QRect(rect.left(), y0, plot.left() - rect.left() - 4, h),
                          QStringLiteral("%1 dB").arg(topDb() - db),
                          Qt::AlignRight | Qt::AlignVCenter});
    }
    return labels;
}

// On an axis from 10 to 1000 Hz, 100 Hz gives t = log 10 / log 100 = 0.5, the middle of the plot.
double FrequencyView::xOf(const QRect& rect, double hz) const {
    const QRect plot = plotRect(rect);
    const double t = std::log(hz / lowHz()) / std::log(highHz() / lowHz());
    return plot.left() + t * plot.width();
}

double FrequencyView::frequencyAt(const QRect& rect, double x) const {
    const QRect plot = plotRect(rect);
    const double t = (x - plot.left()) / std::max(1, plot.width());
    return lowHz() * std::pow(highHz() / lowHz(), t);
}

// Rounds as paintSpectrum does, so the pixels match the mode lines drawn in the widget. Modes
// outside the axis are skipped, so an index here need not be the mode's index in modes_.
std::vector<int> FrequencyView::markerPixels() const {
    std::vector<int> xs;
    if (sampleRate_ <= 0) return xs;
    for (double hz : modes_)
        if (hz >= lowHz() && hz <= highHz()) xs.push_back(int(std::lround(xOf(rect(), hz))));
    return xs;
}

// Both channels share one top, which keeps their curves comparable. Bin 0 is skipped, as in
// drawCurve, so a constant offset does not move the scale. A loudest bin of -23.4 dB gives -20;
// with nothing above silence the top is 0.
double FrequencyView::topDb() const {
    float top = -200.0f;
    for (const FrequencyLevels* s : {&left_, &right_})
        for (std::size_t b = 1; b < s->db.size(); ++b)
            top = std::max(top, s->db[b]);
    return top <= -200.0f ? 0.0 : std::ceil(top / 10.0) * 10.0;
}

void FrequencyView::drawCurve(QPainter& painter, const QRect& rect, const FrequencyLevels& s,
                              const QColor& color, double top) const {
    const QRect plot = plotRect(rect);
    if (s.db.size() < 2 || s.binHz <= 0.0) return;
    // One point per pixel column: the loudest bin in it, so that narrow peaks
    // survive at every width; below a pixel per bin the bins join by lines.
    QPainterPath path;
    bool started = false;
    // INT32_MIN marks that no column has been collected yet, so the first flush adds no point.
    int column = INT32_MIN;
    double columnDb = -1e9;
    double columnX = 0;
    auto flush = [&] {
        if (column == INT32_MIN) return;
        const double y = plot.top() + (top - columnDb) / kRangeDb * plot.height();
        // Levels below the range run along the bottom edge instead of leaving the plot.
        const QPointF p(columnX, std::clamp<double>(y, plot.top(), plot.bottom()));
        if (!started) {
            path.moveTo(p);
            started = true;
        } else {
            path.lineTo(p);
        }
    };
    for (std::size_t b = 1; b < s.db.size(); ++b) {
        const double hz = b * s.binHz;
        if (hz < lowHz() || hz > highHz()) continue;
        const double x = xOf(rect, hz);
        const int c = int(std::floor(x));
        // Frequency rises with b, so x never goes back, and a new column means the previous one is
        // complete.
        if (c != column) {
            flush();
            column = c;
            columnDb = s.db[b];
            columnX = x;
        } else {
            columnDb = std::max<double>(columnDb, s.db[b]);
        }
    }
    // The loop writes a column only when the next one begins, so the last is still waiting here.
    flush();
    painter.setPen(QPen(color, 1));
    // A brush left set on the painter would fill the area under the open path.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Paints from back to front: grid, labels, modes, curves, readout and frame. The order decides
// what stays visible where they cross.
void FrequencyView::paintSpectrum(QPainter& painter, const QRect& rect) const {
    painter.fillRect(rect, kBackground);
    const QRect plot = plotRect(rect);
    painter.setPen(Qt::darkGray);
    if (sampleRate_ <= 0) {
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("No sound"));
        return;
    }
    const double top = topDb();
    // Grid: 1, 2 and 5 of each decade; every 20 dB.
    for (double decade = 10.0; decade <= highHz(); decade *= 10.0) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double hz = decade * m;
            if (hz < lowHz() || hz > highHz()) continue;
            const int x = int(std::lround(xOf(rect, hz)));
            painter.setPen(kGrid);
            painter.drawLine(x, plot.top(), x, plot.bottom());
        }
    }
    for (double db = 0; db <= kRangeDb; db += 20.0) {
        // The same rounding as in axisLabels keeps each level beside its line.
        const int y = plot.top() + int(std::lround(db / kRangeDb * plot.height()));
        painter.setPen(kGrid);
        painter.drawLine(plot.left(), y, plot.right(), y);
    }
    painter.setPen(Qt::darkGray);
    for (const AxisLabel& label : axisLabels(rect))
        painter.drawText(label.box, label.alignment, label.text);
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        const double hz = modes_[i];
        if (hz < lowHz() || hz > highHz()) continue;
        const int x = int(std::lround(xOf(rect, hz)));
        painter.setPen(modeHeard(i) ? QPen(kMode, 1, Qt::DashLine)
                                    : QPen(kFaintMode, 1, Qt::DotLine));
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }
    if (!hasSpectra()) {
        painter.setPen(Qt::darkGray);
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("Computing the spectrum..."));
    } else {
        // Save and restore confine the clipping to the curves, so the readout and the frame are
        // drawn without it.
        painter.save();
        painter.setClipRect(plot);
        // The left channel is drawn last and covers the right one where they coincide.
        drawCurve(painter, rect, right_, kRight, top);
        drawCurve(painter, rect, left_, kLeft, top);
        painter.restore();
    }
    // The readout depends only on the axis, so it also works while the spectra are still being
    // computed.
    if (hoverX_ >= plot.left() && hoverX_ <= plot.right()) {
        const double hz = frequencyAt(rect, hoverX_);
        painter.setPen(Qt::black);
        painter.drawText(plot.adjusted(0, 2, -4, 0), Qt::AlignRight | Qt::AlignTop, HzText(hz));
    }
    painter.setPen(Qt::gray);
    painter.drawRect(plot);
}

void FrequencyView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSpectrum(painter, rect());
}

void FrequencyView::mouseMoveEvent(QMouseEvent* event) {
    hoverX_ = int(event->position().x());
    update();
}

void FrequencyView::leaveEvent(QEvent*) {
    // In the widget's own rectangle the plot starts right of the level labels, so -1 lies outside
    // it and hides the readout.
    hoverX_ = -1;
    update();
}

} // namespace kymata
