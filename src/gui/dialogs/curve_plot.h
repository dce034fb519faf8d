// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plot of the graph editor: draws a characteristic curve with labels for
// its kind and lets the user drag its seven points.
#include "core/model/curve.h"

#include <QWidget>

namespace kymata {

class CurvePlot : public QWidget {
    Q_OBJECT
public:
    // Client area of the plot; the dialog puts it inside a 1-pixel border.
    static constexpr int kWidth = 318;
    static constexpr int kHeight = 148;

    // curve is the dialog's working copy; it must outlive this window.
    CurvePlot(QWidget* parent, Curve& curve, int kind);

    int Kind() const { return kind_; }
    // The point being dragged, 1..7, or 0.
    int DragPoint() const { return dragPoint_; }

signals:
    // Emitted after a drag step changed the working copy.
    void curveChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Curve& curve_;
    int kind_;
    int dragPoint_ = 0;
};

} // namespace kymata
