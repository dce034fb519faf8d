// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One picture of a running 3D view: links coloured by their state, masses as
// wireframe spheres coloured by role, fixed masses as a ground symbol and, with
// Show Data, a panel of global values, labels at masses and nonlinear links,
// and the three axes.
#include "core/view3d/sphere_wireframe.h"
#include "core/view3d/view_math.h"
#include "gui/view3d/frame_painter_sprite.h"
#include "gui/view3d/frame_painter_stamps.h"

#include <QFont>
#include <QLine>
#include <QPainter>
#include <QRawFont>
#include <QVector>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
//
// On an unscaled raster device the sphere wireframes and the labels, nine
// tenths of a frame's drawing calls, are put together from the pixels the
// engine drew for each distinct line and glyph (see FramePainterStamps) and
// copied as one small image per sphere and per group of labels. Everything
// else, and whatever reaches the device's edge, is drawn directly.
class FramePainter {
public:
    FramePainter();

    // True: every sphere and label is drawn with the engine's own line and
    // glyph calls, as on a scaled or non-raster device. The picture is the same.
    void setDirectDrawing(bool direct) { direct_ = direct; }

    // What the last frame drew from stamps and what it drew directly.
    struct Counts {
        int stampedSpheres = 0, directSpheres = 0;
        int stampedLabels = 0, directLabels = 0;
        // Labels of masses and links left out: they would have covered
        // labels drawn before them, or lay outside the picture.
        int skippedLabels = 0;
    };
    const Counts& lastFrameCounts() const { return counts_; }
    // The room each group of labels of the last frame took (panel, links,
    // masses): no two overlap.
    const std::vector<QRect>& lastLabelRooms() const { return labelRooms_; }

    // Draws one frame on a painter whose background is already erased. The
    // sample rate, marker indices and Z-Zoom are read from settings at this
    // moment; masses and links from arrays.
    void PaintFrame(QPainter& p, const FrameView& view, const EngineArrays& arrays,
                    const FrameReadout& sim, const SettingsBlock& settings);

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
    // A wireframe sphere about a view point in the colour: meridians from pole
    // to pole joined by parallels.
    void DrawSphere3D(QPainter& p, const Vec3& centre, double radius, double subdivision,
                      const QColor& colour);
    bool StampSphere(QPainter& p, const QColor& colour);
    // A text with its top-left corner at (x, y), in the painter's pen colour.
    struct TextAt {
        int x = 0, y = 0;
        std::string text;
    };
    // Texts drawn one after another with nothing between them.
    void DrawTexts(QPainter& p, const TextAt* texts, int count);
    bool StampTexts(QPainter& p, const TextAt* texts, int count);
    void DrawText(QPainter& p, int x, int y, std::string_view text);
    // Takes the room a group of labels needs, or false when it would cover
    // a group drawn before it or lies outside the picture (the group is then
    // left out, so that crowded models keep their labels legible).
    bool TakeLabelRoom(const TextAt* texts, int count);
    // Keeps a group of labels that found room, to be drawn over the whole
    // picture at the end of the frame (masses drawn later would cover it).
    void KeepLabels(const TextAt* texts, int count);
    int TextWidth(std::string_view text) const;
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

    bool direct_ = false;
    FramePainterStamps stamps_;
    bool stampText_ = false;
    FramePainterSprite sprite_;
    std::vector<std::pair<const PixelStamp*, QPoint>> placed_;
    Counts counts_;
    // The labels' room during a frame: a grid of cells over the device,
    // reused from frame to frame.
    static constexpr int kLabelCell = 4;
    QRect labelArea_;
    int labelColumns_ = 0, labelRows_ = 0;
    std::vector<std::uint8_t> labelCells_;
    std::vector<QRect> labelRooms_;
    std::vector<TextAt> keptLabels_; // reused: their strings keep their room
    // Each kept group: how many labels, and its room in labelRooms_.
    std::vector<std::pair<int, std::size_t>> keptGroups_;
    std::size_t keptCount_ = 0;
    int lineHeight_ = 10;

    // Valid during PaintFrame only.
    const FrameView* view_ = nullptr;
    const EngineArrays* arrays_ = nullptr;
    const FrameReadout* sim_ = nullptr;
    const SettingsBlock* settings_ = nullptr;
    ZScaleInputs zs_{};
    int fs_ = 0;
    // Whether stamps may be used on this painter, and the device's area in
    // its logical coordinates.
    bool stampable_ = false;
    QRect bounds_;
};

} // namespace kymata
