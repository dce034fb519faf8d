// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application-wide cursor a run shows: the three render cursors in turn,
// the hourglass while a file is written, the arrow when done. Owns at most one
// override cursor, which it gives back when it goes.
#include "core/engine/render_progress.h"

namespace kymata {

class BusyCursor {
public:
    BusyCursor() = default;
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor() { Show(RenderCursor::kArrow); }

    // kArrow restores the cursor that was there before.
    void Show(RenderCursor cursor);

private:
    bool overriding_ = false;
};

} // namespace kymata
