// SPDX-License-Identifier: GPL-3.0-or-later
// Frame time of the 3D view for the largest model (1296 masses, 1024 links)
// drawn on an offscreen image, as the view's paint does after every tick, with
// stamps and, side by side, the way it was drawn before them.
#include "core/engine/engine_arrays.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"
#include "gui/view3d/frame_painter.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>

namespace kymata {
namespace {

// A 36 x 36 grid of masses with its first 1024 neighbour links: fixed corners
// and edges, the link types that stay bounded, a few heavy masses (large spheres),
// and a plucked middle so that links and labels show moving values.
void BuildLargestModel(Model& model, SettingsBlock& settings) {
    constexpr int kSide = 36;
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const bool edge = r == 0 || c == 0 || r == kSide - 1 || c == kSide - 1;
            Mass m = NewMass(40 + c * 20, 30 + r * 14, edge && (r + c) % 4 == 0);
            if (!m.fixed && (r * kSide + c) % 97 == 0) m.m = 3000.0;
            if (r > 14 && r < 20 && c > 14 && c < 20) m.z0 = 2.0;
            model.masses.insert(m);
        }
    }
    static constexpr std::uint8_t kTypes[8] = {kLinkNorm, kLinkNorm,   kLinkBow,  kLinkNorm,
                                               kLinkGum,  kLinkHammer, kLinkNorm, kLinkNorm};
    int n = 0;
    for (int r = 0; r < kSide && n < kMaxLinks; ++r) {
        for (int c = 0; c + 1 < kSide && n < kMaxLinks; ++c) {
            Link l = NewLink(r * kSide + c, r * kSide + c + 1, DefaultCurve());
            l.linkType = kTypes[n % 8];
            l.stiffness = 0.3 + (n % 13) * 0.2;
            model.links.insert(l);
            ++n;
        }
    }
    settings.inputLeft = 0;
    settings.inputRight = 0;
    settings.outputLeft = 600;
    settings.outputRight = 700;
    settings.faderLeft = 500;
    settings.faderRight = 501;
}

// One frame after another at 800 x 600. Arguments: Show Data; direct (1: every
// sphere line and label glyph drawn by the paint engine, as before stamps);
// running (1: the view turns by 3 degrees and the model steps once between
// frames, as with Animate on, so that shapes and label texts change).
void BM_Frame(benchmark::State& state) {
    Model model;
    SettingsBlock settings;
    BuildLargestModel(model, settings);
    auto arrays = EngineArrays::allocate();
    if (arrays->loadModel(settings.renderOptions.sampleRate, model, settings) != LoadResult::kOk) {
        state.SkipWithError("model refused");
        return;
    }
    for (int i = 0; i < 200; ++i)
        arrays->step();

    FramePainter painter;
    painter.setDirectDrawing(state.range(1) != 0);
    const bool running = state.range(2) != 0;
    FrameView view;
    view.xc = 400;
    view.yc = 300;
    view.showData = state.range(0) != 0;
    view.showMasses = true;
    RotateView(view.matrix, -10, 5, 0); // slightly turned, as a user leaves it
    FrameReadout readout;
    readout.n = 200;
    QImage image(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        if (running) {
            RotateView(view.matrix, 0, 3, 0);
            arrays->step();
            ++readout.n;
        }
        image.fill(QColor(128, 128, 128));
        QPainter p(&image);
        painter.PaintFrame(p, view, *arrays, readout, settings);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    const FramePainter::Counts& c = painter.lastFrameCounts();
    state.counters["stampedSpheres"] = c.stampedSpheres;
    state.counters["directSpheres"] = c.directSpheres;
    state.counters["stampedLabels"] = c.stampedLabels;
    state.counters["directLabels"] = c.directLabels;
    // KYMATA_BENCH_FRAME_PNG=prefix saves each variant's last frame as prefix-D-R-M.png.
    if (const char* out = std::getenv("KYMATA_BENCH_FRAME_PNG"))
        image.save(QString::fromLocal8Bit(out) + QStringLiteral("-%1-%2-%3.png")
                                                     .arg(state.range(0))
                                                     .arg(state.range(1))
                                                     .arg(state.range(2)));
}
BENCHMARK(BM_Frame)
    ->ArgNames({"showData", "direct", "running"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kymata
