// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames of the largest model in a few views, as the 3D view paints them: for
// comparing ways of drawing the same frame with each other and with frames
// stored from an earlier version.
#include "core/engine/engine_arrays.h"
#include "core/view3d/view_math.h"
#include "gui/view3d/frame_painter.h"
#include "tests/support/test_models.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kymata::testing {

struct FrameScene {
    const char* name;
    int width, height;
    double zoom;          // ScaleView factor of the initial view
    double turnX, turnY;  // then RotateView by these degrees
    int scrollX, scrollY; // the painter's origin moved as the view's scroll bars move it
    bool autoZoom, showMasses, showData;
};

// The largest model 300 samples into its run, with the rim fixed, masses of
// several sizes and the six markers near the middle.
inline std::unique_ptr<EngineArrays> RunLargestModel(SettingsBlock& settings) {
    Model model;
    LargestModel(model, settings);
    auto arrays = EngineArrays::allocate();
    if (arrays->loadModel(settings.renderOptions.sampleRate, model, settings) != LoadResult::kOk)
        return nullptr;
    for (int i = 0; i < 300; ++i)
        arrays->step();
    return arrays;
}

inline QImage PaintScene(FramePainter& painter, const EngineArrays& arrays,
                         const SettingsBlock& settings, const FrameScene& s) {
    FrameView view;
    view.xc = s.width / 2;
    view.yc = s.height / 2;
    ScaleView(view.matrix, s.zoom, s.zoom, s.zoom);
    RotateView(view.matrix, s.turnX, s.turnY, 0);
    view.autoZoom = s.autoZoom;
    view.showMasses = s.showMasses;
    view.showData = s.showData;
    FrameReadout readout;
    readout.n = 300;
    readout.outLeft = arrays.z(settings.outputLeft);
    readout.outRight = arrays.z(settings.outputRight);
    // With Auto Z-Zoom the largest displacement is drawn 100 units high.
    for (int i = 0; i < arrays.massCount(); ++i)
        readout.maxLeft = std::max(readout.maxLeft, std::fabs(arrays.z(i)));
    readout.maxRight = readout.maxLeft / 2;
    QImage image(s.width, s.height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QPainter p(&image);
    p.translate(-s.scrollX, -s.scrollY);
    painter.PaintFrame(p, view, arrays, readout, settings);
    return image;
}

// Without Show Data, so that no font enters the picture: these can be stored.
inline constexpr FrameScene kStoredScenes[] = {
    {"whole_plate_turned", 800, 600, 0.55, -10, 5, 0, 0, true, true, false},
    {"beyond_the_edges_scrolled", 400, 300, 0.8, 25, -20, 35, 20, true, true, false},
};

} // namespace kymata::testing
