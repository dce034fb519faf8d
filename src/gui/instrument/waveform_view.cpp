// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/waveform_view.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

constexpr int kRulerHeight = 18;
// Zoomed in this far a sample spans 16 pixels.
constexpr double kMinFramesPerPixel = 1.0 / 16.0;
constexpr double kZoomStep = 1.25; // per wheel notch

const QColor kBackground(250, 250, 250);
const QColor kWave(30, 80, 160);
const QColor kAxis(190, 190, 190);
const QColor kCursor(210, 40, 40);

// A tick spacing of 1, 2 or 5 times a power of ten seconds, about 80 pixels apart.
double TickSeconds(double secondsPerPixel) {
    // secondsPerPixel must be positive for the logarithm; paintWaveform ensures this by returning
    // early without a sample rate. At 0.003 s per pixel, want is 0.24 and p is 0.1, so 0.1 and 0.2
    // are too small and 0.5 is taken, about 167 pixels.
    const double want = secondsPerPixel * 80.0;
    const double p = std::pow(10.0, std::floor(std::log10(want)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= want) return m * p;
    // Reached if rounding leaves 10 * p just below want.
    return 10.0 * p;
}

QString TimeText(double seconds, double tick) {
    // Enough decimals to tell neighbouring ticks apart: a tick of 0.5 needs 1, one of 0.02 needs
    // 2, and whole seconds need none.
    const int decimals = tick >= 1.0 ? 0 : std::min(6, int(std::ceil(-std::log10(tick))));
    if (seconds >= 60.0) {
        const int minutes = int(seconds / 60.0);
        // The field width pads the seconds to two digits before the point: 65 s reads "1:05" with
        // a tick of 1 and "1:05.0" with a tick of 0.5. The 3 counts those two digits and the
        // point.
        return QStringLiteral("%1:%2").arg(minutes).arg(seconds - minutes * 60.0,
                                                        decimals + (decimals ? 3 : 2), 'f',
                                                        decimals, QLatin1Char('0'));
    }
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', decimals);
}

} // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 120);
    setFocusPolicy(Qt::WheelFocus);
}

void WaveformView::setSound(const MinMaxPyramid* left, const MinMaxPyramid* right,
                            std::int64_t frames, int sampleRate) {
    // The pyramids are borrowed, not owned. Null pointers with 0 frames empty the view, as
    // SoundWindow does before it frees the old ones.
    pyramids_ = {left, right};
    frames_ = frames;
    sampleRate_ = sampleRate;
    cursor_ = -1;
    zoomAll();
}

double WaveformView::minFramesPerPixel() const {
    return kMinFramesPerPixel;
}

double WaveformView::maxFramesPerPixel() const {
    // At this scale the whole sound just fills the width: 441000 frames on 640 pixels make about
    // 689 per pixel. The lower limit wins for a very short sound, which keeps the bounds in order
    // for std::clamp in clampView.
    return std::max(kMinFramesPerPixel, double(frames_) / std::max(1, width()));
}

void WaveformView::clampView() {
    // The scale is settled first, because visibleFrames, and with it the last permitted start,
    // depends on it.
    framesPerPixel_ = std::clamp(framesPerPixel_, minFramesPerPixel(), maxFramesPerPixel());
    const double last = std::max(0.0, double(frames_) - visibleFrames());
    start_ = std::clamp(start_, 0.0, last);
}

void WaveformView::zoomAll() {
    start_ = 0.0;
    framesPerPixel_ = maxFramesPerPixel();
    clampView();
    update();
    emit viewChanged();
}

void WaveformView::zoomAt(double factor, int x) {
    if (factor <= 0.0) return;
    const double anchor = start_ + x * framesPerPixel_;
    framesPerPixel_ /= factor;
    // The scale is clamped before the start is derived from it, otherwise zooming at a limit would
    // shift the view. With start 0, 100 frames per pixel, x = 200 and factor 2, the anchor is
    // frame 20000 and the new start 20000 - 200 * 50 = 10000. The second clamp keeps that start
    // inside the sound, so near the ends the anchor may move.
    clampView();
    start_ = anchor - x * framesPerPixel_;
    clampView();
    update();
    emit viewChanged();
}

void WaveformView::scrollTo(double startFrame) {
    start_ = startFrame;
    clampView();
    update();
    emit viewChanged();
}

void WaveformView::setCursorFrame(std::int64_t frame) {
    if (frame == cursor_) return;
    cursor_ = frame;
    // This also brings the view back after the user has scrolled away from a moving cursor.
    // scrollTo repaints by itself, hence the early return.
    if (cursor_ >= 0 && (cursor_ < start_ || cursor_ >= start_ + visibleFrames())) {
        // Follow the sound a page at a time, as a tape counter would.
        scrollTo(double(cursor_));
        return;
    }
    update();
}

void WaveformView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A view that showed everything keeps showing everything.
    const bool whole = start_ <= 0.0 && framesPerPixel_ * std::max(1, event->oldSize().width()) >=
                                            double(frames_) - 1.0;
    // whole is judged by the old width, since width() already gives the new one here; the one
    // frame of slack absorbs rounding. In a zoomed view the scale stays, and clampView pulls the
    // start back if a wider window would reach past the end.
    if (whole) framesPerPixel_ = maxFramesPerPixel();
    clampView();
    emit viewChanged();
}

void WaveformView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const bool sideways =
        (event->modifiers() & Qt::ShiftModifier) || std::abs(delta.x()) > std::abs(delta.y());
    // Qt reports 120 units per wheel notch, and finer devices send fractions: 60 units zoom by
    // 1.25^0.5, about 1.12. With Shift held the movement may arrive on either axis, so x is used
    // if it is not zero, else y. A sideways notch scrolls by an eighth of the visible part.
    const double notches = (sideways ? (delta.x() ? delta.x() : delta.y()) : delta.y()) / 120.0;
    if (notches == 0.0) return;
    if (sideways)
        scrollTo(start_ - notches * visibleFrames() / 8.0);
    else
        zoomAt(std::pow(kZoomStep, notches), int(event->position().x()));
    event->accept();
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintWaveform(painter, rect());
}

void WaveformView::paintWaveform(QPainter& painter, const QRect& rect) const {
    painter.fillRect(rect, kBackground);
    if (frames_ <= 0 || sampleRate_ <= 0) {
        painter.setPen(Qt::darkGray);
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("No sound"));
        return;
    }
    const int w = rect.width();
    const int laneHeight = (rect.height() - kRulerHeight) / 2;
    std::vector<QLine> lines;
    lines.reserve(static_cast<std::size_t>(w));
    for (int c = 0; c < 2; ++c) {
        const int top = rect.top() + c * laneHeight;
        const double mid = top + laneHeight / 2.0;
        // Full scale ends 2 pixels short of the lane's edge. In a lane 100 pixels high, -32768
        // lies 48 pixels below the middle.
        const double scale = (laneHeight / 2.0 - 2.0) / 32768.0;
        painter.setPen(kAxis);
        painter.drawLine(rect.left(), int(mid), rect.right(), int(mid));
        if (!pyramids_[c]) continue;
        // columns_ is a buffer reused between paints to avoid allocating each time. It is written
        // although the method is const, so one view must not be painted from two threads at once.
        pyramids_[c]->columns(start_, framesPerPixel_, w, columns_);
        lines.clear();
        // Each column reaches to the one before it, so that a steep slope or
        // the step between two samples is drawn and the trace stays whole.
        bool joined = false;
        int prevTop = 0, prevBottom = 0;
        for (int x = 0; x < w; ++x) {
            const MinMax& m = columns_[static_cast<std::size_t>(x)];
            // A minimum above the maximum marks a column without samples. It also breaks the join,
            // so no line is drawn across the gap.
            if (m.min > m.max) {
                joined = false;
                continue;
            }
            const int high = int(std::lround(mid - m.max * scale));
            const int low = int(std::lround(mid - m.min * scale));
            // y grows downwards, so high is the smaller number. If the previous column covered 40
            // to 50 and this one covers 60 to 70, it is drawn from 50 to 70 and the two touch.
            const int y1 = joined ? std::min(high, prevBottom) : high;
            const int y2 = joined ? std::max(low, prevTop) : low;
            lines.emplace_back(rect.left() + x, y1, rect.left() + x, y2);
            joined = true;
            // The column's own extent is kept, not the lengthened line; otherwise one steep step
            // would stretch the columns after it as well.
            prevTop = high;
            prevBottom = low;
        }
        painter.setPen(kWave);
        painter.drawLines(lines.data(), int(lines.size()));
        // The channel's name on a patch of its own, readable over the wave.
        const QRect label(rect.left() + 3, top + 3, 14, 14);
        painter.fillRect(label, kBackground);
        painter.setPen(Qt::darkGray);
        painter.drawText(label, Qt::AlignCenter,
                         c == 0 ? QStringLiteral("L") : QStringLiteral("R"));
    }
    // The time ruler.
    const int rulerTop = rect.top() + 2 * laneHeight;
    painter.setPen(kAxis);
    painter.drawLine(rect.left(), rulerTop, rect.right(), rulerTop);
    const double secondsPerPixel = framesPerPixel_ / sampleRate_;
    const double tick = TickSeconds(secondsPerPixel);
    // The first multiple of the tick at or after the left edge, so labels stay on round times
    // while scrolling: a start of 1.3 s with a tick of 0.5 gives 1.5.
    const double first = std::ceil(start_ / sampleRate_ / tick) * tick;
    painter.setPen(Qt::darkGray);
    for (double t = first; t * sampleRate_ < start_ + w * framesPerPixel_; t += tick) {
        const int x = rect.left() + int(std::lround((t * sampleRate_ - start_) / framesPerPixel_));
        painter.drawLine(x, rulerTop, x, rulerTop + 4);
        painter.drawText(QRect(x + 2, rulerTop + 2, 90, kRulerHeight - 2), Qt::AlignLeft,
                         TimeText(t, tick));
    }
    if (cursor_ >= 0) {
        const double x = (cursor_ - start_) / framesPerPixel_;
        if (x >= 0 && x < w) {
            painter.setPen(QPen(kCursor, 1));
            painter.drawLine(rect.left() + int(x), rect.top(), rect.left() + int(x), rulerTop);
        }
    }
}

} // namespace kymata
