#pragma once
// The mouse and keyboard on an editor window's canvas go to one of these, so
// the editing tools live in their own classes. Positions are canvas pixels
// (the scroll origin already added). Each method returns true when it used
// the event.
#include <QPoint>

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace kymata {

class PMDIWin;

class CanvasInput {
public:
    virtual ~CanvasInput() = default;
    virtual bool mousePress(PMDIWin&, QMouseEvent*, QPoint) { return false; }
    virtual bool mouseMove(PMDIWin&, QMouseEvent*, QPoint) { return false; }
    virtual bool mouseRelease(PMDIWin&, QMouseEvent*, QPoint) { return false; }
    virtual bool mouseDoubleClick(PMDIWin&, QMouseEvent*, QPoint) { return false; }
    virtual bool keyPress(PMDIWin&, QKeyEvent*) { return false; }
    virtual bool keyRelease(PMDIWin&, QKeyEvent*) { return false; }
    // Drawn over the model (rubber band, a link being dragged); painter is in
    // viewport pixels.
    virtual void paintOverlay(PMDIWin&, QPainter&) {}
};

} // namespace kymata
