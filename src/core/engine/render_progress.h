// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run shows while it works and how the user stops it, without a window:
// the desktop program plugs in cursors, the title bar and the right mouse button,
// the command line a progress bar and Ctrl-C.
#include <string>

namespace kymata {

enum class RenderCursor {
    kRender1 = 1, // the three busy cursors cycled at the progress points
    kRender2 = 2,
    kRender3 = 3,
    kHourglass, // while the WAV file is written
    kArrow,     // when the work is done
};

class RenderProgress {
public:
    virtual ~RenderProgress() = default;

    // A progress point of a render (every 500 samples, after the busy cursor was
    // set): show titleText (name + " - " + percent + "%") as the window title, let
    // the interface handle one pending event, and return true to stop the run.
    virtual bool onProgress(int n, int total, const std::string& titleText) = 0;
    // A progress point of a fast-forward: only asks whether to stop.
    virtual bool stopRequested() { return false; }
    virtual void setCursor(RenderCursor /*cursor*/) {}
    // Shows a render error (caption "Render", stop icon) owned by this window.
    virtual void showError(const std::string& /*message*/) {}
};

// name + " - " + p + "%" with p = n / total * 100 rounded to no decimals, at
// least two characters wide (a leading blank below 10).
std::string ProgressTitle(const std::string& name, int n, int total);

} // namespace kymata
