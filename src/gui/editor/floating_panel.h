// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small window that floats over the MDI area without being one of its
// documents: a child widget of the area with a narrow caption bar that drags
// it. The tool palette and the fader panel are such panels; they refuse to be
// closed (Close all leaves them) and go only with the frame.
#include <QPoint>
#include <QWidget>

namespace kymata {

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // Height of the caption bar in pixels; the client area starts below it.
    static constexpr int kCaptionHeight = 10;

    // parent is the MDI area; home is where Show puts the panel. title is
    // written small in the caption bar (and is the panel's window title).
    FloatingPanel(QWidget* parent, QPoint home, QSize clientSize, const QString& title = QString());

    // Where Show puts the panel: the place the user last dragged it to (kept
    // in the user's settings under the panel's title), else its first home;
    // always with the caption bar inside the area.
    QPoint home() const;
    // Keeps pos() as the home from now on (a drag ends with this).
    void rememberPlace();
    // Size of the area below the caption bar.
    QSize clientSize() const;
    void setClientSize(QSize size);

    // Whether a close request is granted; false unless the frame says so.
    void setMayClose(bool mayClose) { mayClose_ = mayClose; }
    bool mayClose() const { return mayClose_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A press in the client area, y relative to the client area's top.
    virtual void clientPress(QPoint) {}

private:
    QPoint keepReachable(QPoint at) const;
    QString settingsKey() const;

    QPoint home_;
    QPoint dragOffset_;
    bool dragging_ = false;
    bool mayClose_ = false;
};

} // namespace kymata
