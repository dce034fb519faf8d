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

class EditorWindow;

class CanvasInput {
public:
    virtual ~CanvasInput() = default;
    virtual bool mousePress(EditorWindow&, QMouseEvent*, QPoint) { return false; }
    virtual bool mouseMove(EditorWindow&, QMouseEvent*, QPoint) { return false; }
    virtual bool mouseRelease(EditorWindow&, QMouseEvent*, QPoint) { return false; }
    virtual bool mouseDoubleClick(EditorWindow&, QMouseEvent*, QPoint) { return false; }
    virtual bool keyPress(EditorWindow&, QKeyEvent*) { return false; }
    virtual bool keyRelease(EditorWindow&, QKeyEvent*) { return false; }
    // Drawn over the model (rubber band, a link being dragged); painter is in
    // viewport pixels.
    virtual void paintOverlay(EditorWindow&, QPainter&) {}
};

} // namespace kymata
