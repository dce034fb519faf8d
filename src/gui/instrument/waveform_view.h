// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Both channels of a sound, one above the other: per pixel the extremes of its
// samples (read from min/max pyramids), a time ruler, and a cursor that shows
// where playback is. The wheel zooms around the pointer; with Shift (or a
// sideways wheel) it scrolls.
#include "gui/instrument/min_max_pyramid.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

namespace kymata {

class WaveformView : public QWidget {
    Q_OBJECT
public:
    explicit WaveformView(QWidget* parent = nullptr);

    // The pyramids of the two channels, frames long at sampleRate; they must
    // outlive the view or be replaced first. Shows the whole sound.
    void setSound(const MinMaxPyramid* left, const MinMaxPyramid* right, std::int64_t frames,
                  int sampleRate);

    // The playback cursor at frame, or none for a negative frame. While it
    // plays past the right edge the view turns the page.
    void setCursorFrame(std::int64_t frame);
    std::int64_t cursorFrame() const { return cursor_; }

    // The visible part: the first frame and the frames per pixel.
    double startFrame() const { return start_; }
    double framesPerPixel() const { return framesPerPixel_; }
    double visibleFrames() const { return framesPerPixel_ * std::max(1, width()); }
    std::int64_t frames() const { return frames_; }
    // Shows the whole sound.
    void zoomAll();
    // Zooms by factor (> 1 in) keeping the frame under pixel x in place.
    void zoomAt(double factor, int x);
    // Moves the first visible frame (clamped to the sound).
    void scrollTo(double startFrame);

    // Draws the view into painter over rect (the paint event and benchmarks).
    void paintWaveform(QPainter& painter, const QRect& rect) const;

    QSize sizeHint() const override { return {640, 220}; }

signals:
    // The visible part changed (zoom, scroll, resize, a new sound).
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double minFramesPerPixel() const;
    double maxFramesPerPixel() const;
    void clampView();

    std::array<const MinMaxPyramid*, 2> pyramids_{nullptr, nullptr};
    std::int64_t frames_ = 0;
    int sampleRate_ = 0;
    double start_ = 0.0;
    double framesPerPixel_ = 1.0;
    std::int64_t cursor_ = -1;
    mutable std::vector<MinMax> columns_;
};

} // namespace kymata
