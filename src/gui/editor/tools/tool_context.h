// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the editing tools may use of the window they work in: its document,
// where its canvas is scrolled, how far an element may move, the palette's
// tool, and the steps around a change. The editor window provides it.
#include <QPoint>
#include <QSize>
#include <Qt>

class QScrollBar;
class QWidget;

namespace kymata {

class Document;

class ToolContext {
public:
    virtual ~ToolContext() = default;

    // The document the tools edit, through its operations only.
    virtual Document& document() = 0;
    virtual const Document& document() const = 0;

    // Top-left canvas pixel shown in the viewport.
    virtual QPoint scrollOrigin() const = 0;
    // Largest x and y a moved element may take: the window's outer size in
    // its normal state plus 960 and 920.
    virtual QSize positionLimits() const = 0;
    virtual QScrollBar* scrollBar(Qt::Orientation orientation) const = 0;

    // The tool selected in the palette (1 to 11), and selecting one.
    virtual int selectedTool() const = 0;
    virtual void selectTool(int tool) = 0;

    // The owner of the element dialogs, and the canvas, which repaints and
    // carries the gesture's overlay.
    virtual QWidget* dialogOwner() = 0;
    virtual QWidget* canvas() const = 0;

    // Before an element dialog: the undo snapshot, so that even a cancelled
    // dialog replaces the undo state.
    virtual void takeUndoSnapshot() = 0;
    // After a document operation: repaint, show the new flags, and when
    // soundChanged, that the sound needs a render.
    virtual void documentChanged(bool soundChanged) = 0;
    // After a gesture, a double click or a key release: with "Render on every
    // Click" set, the model goes to the DSP.
    virtual void renderOnClick() = 0;
};

} // namespace kymata
