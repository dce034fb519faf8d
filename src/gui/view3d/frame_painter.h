#pragma once
// One picture of a running 3D view: links coloured by their state, masses as
// wireframe spheres coloured by role, fixed masses as a ground symbol and, with
// Show Data, a panel of global values, labels at masses and nonlinear links,
// and the three axes.
#include "core/view3d/sphere_wireframe.h"
#include "core/view3d/view_math.h"

#include <QFont>
#include <QLine>
#include <QPainter>
#include <QRawFont>
#include <QVector>

#include <array>
#include <string_view>

namespace kymata {

class EngineArrays;
struct SettingsBlock;

// The simulation values a frame shows (sample counter, inputs, outputs, maxima).
struct FrameReadout {
    int n = 0;
    double inLeft = 0, inRight = 0;
    double outLeft = 0, outRight = 0;
    double maxLeft = 0, maxRight = 0;
};

// The view's own part of a frame.
struct FrameView {
    Mat3 matrix = InitialViewMatrix();
    int xc = 0, yc = 0; // view centre
    bool showMasses = true;
    bool showData = false;
    bool autoZoom = false;
};

// Draws frames; keeps its font and scratch buffers between frames so that a
// frame allocates nothing once warmed up. Reads, never writes, the arrays and
// the settings block.
class FramePainter {
public:
    FramePainter();

    // Draws one frame on a painter whose background is already erased. The
    // sample rate, marker indices and Z-Zoom are read from settings at this
    // moment; masses and links from arrays.
    void PaintFrame(QPainter& p, const FrameView& view, const EngineArrays& arrays,
                    const FrameReadout& sim, const SettingsBlock& settings);

    // One numeric label (text of LabelText) with its top-left corner at (x, y),
    // in the painter's current pen colour and font.
    void DrawLabel(QPainter& p, int x, int y, std::string_view prefix, double v,
                   std::string_view suffix);

    // The label font: "Small Fonts" of height 10 when present, else a small
    // fixed-pitch face squeezed toward its average width of 4 pixels.
    const QFont& font() const { return font_; }

private:
    void DrawMass(QPainter& p, int i);
    void DrawLink(QPainter& p, int j);
    void DrawPanel(QPainter& p);
    void DrawAxes(QPainter& p);
    // A line between two view points with the painter's current pen.
    void DrawLine3D(QPainter& p, const Vec3& a, const Vec3& b);
    // A wireframe sphere about a view point with the painter's current pen:
    // meridians from pole to pole joined by parallels.
    void DrawSphere3D(QPainter& p, const Vec3& centre, double radius, double subdivision);
    // text with its top-left corner at (x, y).
    void DrawText(QPainter& p, int x, int y, std::string_view text);
    Vec3 ViewPoint(int mass) const;

    static constexpr int kFirstGlyph = 32, kLastGlyph = 126;

    QFont font_;
    int ascent_ = 0;
    QRawFont raw_;
    bool fastText_ = false;
    std::array<quint32, kLastGlyph - kFirstGlyph + 1> glyphs_{};
    std::array<double, kLastGlyph - kFirstGlyph + 1> advances_{};
    QList<quint32> runGlyphs_;
    QList<QPointF> runPositions_;
    SphereWireframe sphere_;
    QVector<QLine> lines_;

    // Valid during PaintFrame only.
    const FrameView* view_ = nullptr;
    const EngineArrays* arrays_ = nullptr;
    const FrameReadout* sim_ = nullptr;
    const SettingsBlock* settings_ = nullptr;
    ZScaleInputs zs_{};
    int fs_ = 0;
};

} // namespace kymata
