// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/busy_cursor.h"

#include "gui/editor/bitmaps.h"

#include <QApplication>
#include <QCursor>

namespace kymata {

void BusyCursor::Show(RenderCursor cursor) {
    QCursor shape;
    switch (cursor) {
    case RenderCursor::kRender1:
    case RenderCursor::kRender2:
    case RenderCursor::kRender3:
        // The flickering digits of the render cursors.
        shape = Bitmaps::RenderCursor(static_cast<int>(cursor));
        break;
    case RenderCursor::kHourglass:
        shape = QCursor(Qt::WaitCursor);
        break;
    // Returns without setting a shape. A second kArrow, or the destructor after one, finds
    // overriding_ false and so leaves override cursors set elsewhere alone.
    case RenderCursor::kArrow:
        if (overriding_) QApplication::restoreOverrideCursor();
        overriding_ = false;
        return;
    }
    // Qt stacks override cursors, so only the first shape is pushed and later ones replace it; one
    // restore then undoes the whole run.
    if (overriding_) {
        QApplication::changeOverrideCursor(shape);
    } else {
        QApplication::setOverrideCursor(shape);
        overriding_ = true;
    }
}

} // namespace kymata
