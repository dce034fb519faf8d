// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/view3d/frame_painter.h"

#include "gui/editor/label_font.h"

#include "core/engine/curve_eval.h"
#include "core/engine/engine_arrays.h"
#include "core/model/link.h"
#include "core/model/settings_block.h"
#include "core/view3d/frame_rules.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPen>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kymata {
namespace {

// Paints one frame of a network of masses and links in a projected 3D view, with optional
// readouts. PaintFrame keeps pointers to its arguments, which the drawing methods read until it
// clears them at the end, so they can run only within it. Links are drawn first and masses over
// them; meanwhile their label groups reserve room in a grid of cells and wait, to be painted on
// top at the end. Texts and spheres are first tried as cached pixel stamps joined in one sprite,
// and fall back to ordinary painter calls when that is refused.
const QColor kTextColour(0, 0, 128);
// The view's own grey, under the labels of masses and links.
const QColor kLabelGround(128, 128, 128);

QFont MakeViewFont() {
    QFont font(QStringLiteral("Small Fonts"));
    font.setPixelSize(10);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    // Crisp one-colour glyphs, as a bitmap face draws them.
    font.setStyleStrategy(QFont::NoAntialias);
    // QFontInfo names the face that was really matched; a different name means that the one asked
    // for is not installed.
    if (QFontInfo(font).family() == font.family()) return font;
    // Without the bitmap face, the readable small face of every label, in
    // crisp one-colour glyphs all the same.
    QFont fallback = LabelFont(10);
    fallback.setStyleStrategy(QFont::NoAntialias);
    return fallback;
}

QPoint ToQPoint(ScreenPoint s) {
    return {s.x, s.y};
}

// The pen of a sphere's wireframe.
QPen SpherePen(const QColor& colour) {
    // Serves both the stamps, made in black and painted in the sphere's colour, and the directly
    // drawn lines, so that the two ways agree in width.
    return QPen(colour, 1);
}

// The bounding box of stamps as they are placed.
struct Box {
    // Starts inside out, so the first Add sets all four sides and a box that took nothing counts
    // as empty. Right and bottom are inclusive, as QRect has them.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    void Add(const QRect& r, QPoint at) {
        left = std::min(left, r.left() + at.x()), right = std::max(right, r.right() + at.x());
        top = std::min(top, r.top() + at.y()), bottom = std::max(bottom, r.bottom() + at.y());
    }
    bool empty() const { return left > right; }
    QRect rect() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }
};

bool IsWhole(qreal v) {
    // 3.0 passes, 3.5 does not. The bound also turns away infinity and keeps the later casts to
    // int in range.
    return v == std::floor(v) && std::fabs(v) < 1e6;
}

} // namespace

// Measures the font and fills the glyph tables for the characters kFirstGlyph to kLastGlyph. The
// ascent and the stamps depend on other members or on the font, so font_ must be initialised
// first, which the order of declaration decides.
FramePainter::FramePainter()
    : font_(MakeViewFont()), ascent_(QFontMetrics(font_).ascent()), stamps_(SpherePen(Qt::black)) {
    lineHeight_ = std::max(1, QFontMetrics(font_).height());
    // Labels are short ASCII texts in one face: their glyphs and advances are
    // looked up once, so that a label is drawn without shaping it again.
    raw_ = QRawFont::fromFont(font_);
    if (!raw_.isValid()) return;
    QString ascii;
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c)
        ascii.append(QChar(c));
    const QList<quint32> glyphs = raw_.glyphIndexesForString(ascii);
    // The tables pair one glyph with one character by index, so they are of use only when the
    // counts agree.
    if (glyphs.size() != ascii.size()) return;
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
    for (int i = 0; i < glyphs.size(); ++i) {
        glyphs_[i] = glyphs[i];
        advances_[i] = advances.value(i).x();
    }
    // Set only after both tables are full; DrawText, TextWidth and StampTexts check it before they
    // read them.
    fastText_ = true;
    stampText_ = stamps_.SetFont(raw_, ascent_);
}

// The y given is the top of the line; the baseline lies ascent_ below it. The text takes the
// painter's current pen.
void FramePainter::DrawText(QPainter& p, int x, int y, std::string_view text) {
    if (!fastText_) {
        p.drawText(QPoint(x, y + ascent_),
                   QString::fromLatin1(text.data(), qsizetype(text.size())));
        return;
    }
    runGlyphs_.resize(qsizetype(text.size()));
    runPositions_.resize(qsizetype(text.size()));
    double pen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int c = static_cast<unsigned char>(text[i]);
        // A character outside the tables is drawn as a question mark, which also keeps the index
        // in range. TextWidth makes the same swap, so that the measured room fits what is drawn.
        if (c < kFirstGlyph || c > kLastGlyph) c = '?';
        runGlyphs_[qsizetype(i)] = glyphs_[c - kFirstGlyph];
        runPositions_[qsizetype(i)] = QPointF(pen, ascent_);
        pen += advances_[c - kFirstGlyph];
    }
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(runGlyphs_);
    run.setPositions(runPositions_);
    p.drawGlyphRun(QPointF(x, y), run);
}

int FramePainter::TextWidth(std::string_view text) const {
    if (!fastText_)
        return QFontMetrics(font_).horizontalAdvance(
            QString::fromLatin1(text.data(), qsizetype(text.size())));
    double w = 0;
    for (char ch : text) {
        int c = static_cast<unsigned char>(ch);
        if (c < kFirstGlyph || c > kLastGlyph) c = '?';
        w += advances_[c - kFirstGlyph];
    }
    // Rounded up, so that a width of 20.3 reserves 21 pixels and the last glyph is not cut short.
    return static_cast<int>(std::ceil(w));
}

// Reserves the common rectangle of a group of texts, or refuses the group if a cell it needs is
// taken. The first to ask wins: the panel, then the links by index, then the masses. On success
// the rectangle becomes the last entry of labelRooms_, where KeepLabels looks for it.
bool FramePainter::TakeLabelRoom(const TextAt* texts, int count) {
    QRect room;
    for (int i = 0; i < count; ++i)
        room |= QRect(texts[i].x, texts[i].y, TextWidth(texts[i].text), lineHeight_);
    // One pixel apart at least, so that two groups never touch.
    const QRect cells = room.adjusted(-1, -1, 1, 1).intersected(labelArea_);
    // A group wholly outside the device is refused as well; one partly outside competes only for
    // the cells within.
    if (cells.isEmpty()) return false;
    // Cells are counted from the corner of labelArea_, which may be negative. If a cell were 10
    // pixels wide and the area began at -30, x = 9 would fall in column 39 / 10 = 3.
    const int c0 = (cells.left() - labelArea_.left()) / kLabelCell;
    const int c1 = (cells.right() - labelArea_.left()) / kLabelCell;
    const int r0 = (cells.top() - labelArea_.top()) / kLabelCell;
    const int r1 = (cells.bottom() - labelArea_.top()) / kLabelCell;
    // All cells are checked before one is marked, so a refused group leaves no trace in the grid.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (labelCells_[std::size_t(r * labelColumns_ + c)]) return false;
    for (int r = r0; r <= r1; ++r)
        std::fill_n(labelCells_.begin() + (r * labelColumns_ + c0), c1 - c0 + 1, std::uint8_t{1});
    // Stores the room without the one pixel margin and unclipped; this is the rectangle later
    // filled as the ground of the labels.
    labelRooms_.push_back(room);
    return true;
}

// Call it right after TakeLabelRoom has succeeded and before another room is taken, as the group
// is tied to the newest room.
void FramePainter::KeepLabels(const TextAt* texts, int count) {
    for (int i = 0; i < count; ++i) {
        // keptCount_ is the number in use this frame, while the vector keeps its entries from
        // frame to frame, so their strings can be filled again without new memory.
        if (keptCount_ == keptLabels_.size()) keptLabels_.emplace_back();
        TextAt& kept = keptLabels_[keptCount_++];
        kept.x = texts[i].x;
        kept.y = texts[i].y;
        kept.text.assign(texts[i].text);
    }
    keptGroups_.emplace_back(count, labelRooms_.size() - 1);
}

void FramePainter::DrawTexts(QPainter& p, const TextAt* texts, int count) {
    if (StampTexts(p, texts, count)) {
        counts_.stampedLabels += count;
        return;
    }
    counts_.directLabels += count;
    for (int i = 0; i < count; ++i)
        DrawText(p, texts[i].x, texts[i].y, texts[i].text);
}

// The glyphs of texts drawn one after another, all in the pen's colour, form
// one picture; the texts are laid out as DrawText lays them out.
bool FramePainter::StampTexts(QPainter& p, const TextAt* texts, int count) {
    if (!stampable_ || !stampText_ || !fastText_) return false;
    placed_.clear();
    Box area;
    for (int i = 0; i < count; ++i) {
        // The pen position counts in 64ths of a pixel, so fractions of advances add up instead of
        // being lost: 150 is 2 whole pixels (150 >> 6) and 22/64. The full value goes to Glyph,
        // the whole pixels into the position.
        int pen64 = 0;
        for (char c : texts[i].text) {
            const PixelStamp* glyph = stamps_.Glyph(c, pen64);
            // Nothing has been painted at this point, so the caller can still draw the whole group
            // directly without doubling a part of it.
            if (!glyph) return false;
            if (!glyph->pixels.empty()) {
                const QPoint at(texts[i].x + (pen64 >> 6), texts[i].y);
                placed_.emplace_back(glyph, at);
                area.Add(glyph->bounds, at);
            }
            pen64 += stamps_.advance64(c);
        }
    }
    // Only blanks, or no text at all: there is nothing to paint, and the group counts as done.
    if (area.empty()) return true;
    if (!bounds_.contains(area.rect()) || !sprite_.Begin(area.rect(), p.pen().color().rgb()))
        return false;
    for (const auto& [glyph, at] : placed_)
        sprite_.Stamp(*glyph, at);
    sprite_.Draw(p);
    return true;
}

Vec3 FramePainter::ViewPoint(int i) const {
    // x and y are taken relative to the view's centre, and z is scaled for display. Labels read z
    // from the arrays instead, so they show the true value.
    return {arrays_->x(i) - view_->xc, arrays_->y(i) - view_->yc, ZScale(zs_, arrays_->z(i))};
}

void FramePainter::DrawLine3D(QPainter& p, const Vec3& a, const Vec3& b) {
    const Mat3& m = view_->matrix;
    p.drawLine(ToQPoint(ProjectPoint(m, a[0], a[1], a[2], view_->xc, view_->yc)),
               ToQPoint(ProjectPoint(m, b[0], b[1], b[2], view_->xc, view_->yc)));
}

// The sphere's lines, the very ones DrawSphere3D draws, as one picture of
// their stamps; false when a line has no stamp or the sphere reaches the
// device's edge, where the engine clips lines in a way of its own.
bool FramePainter::StampSphere(QPainter& p, const QColor& colour) {
    if (!stampable_) return false;
    placed_.clear();
    Box area;
    const auto line = [&](ScreenPoint a, ScreenPoint b) {
        // A stamp depends only on the offset between the ends: lines from (3,4) to (10,6) and from
        // (20,9) to (27,11) share the one for (7,2).
        const PixelStamp* stamp = stamps_.Line(b.x - a.x, b.y - a.y);
        if (!stamp) return false;
        if (!stamp->pixels.empty()) {
            placed_.emplace_back(stamp, ToQPoint(a));
            area.Add(stamp->bounds, ToQPoint(a));
        }
        return true;
    };
    const int meridians = sphere_.meridianCount();
    const int perMeridian = sphere_.pointsPerMeridian();
    int left = 0, top = 0, right = -1, bottom = -1;
    for (int j = 0; j < meridians; ++j) {
        const ScreenPoint* pts = sphere_.meridian(j);
        for (int k = 0; k < perMeridian; ++k) {
            // The first point seeds the box of the end points. It is kept apart from area, which
            // covers the pixels of the stamps, because the two are tested against different limits
            // below.
            if (j == 0 && k == 0) left = right = pts[0].x, top = bottom = pts[0].y;
            left = std::min<int>(left, pts[k].x), right = std::max<int>(right, pts[k].x);
            top = std::min<int>(top, pts[k].y), bottom = std::max<int>(bottom, pts[k].y);
        }
        for (int k = 0; k + 1 < perMeridian; ++k)
            if (!line(pts[k], pts[k + 1])) return false;
        if (j > 0) {
            const ScreenPoint* prev = sphere_.meridian(j - 1);
            // The first and last points of a meridian get no parallel: with 5 points, only k = 1
            // to 3 are joined to the meridian before.
            for (int k = 1; k + 1 < perMeridian; ++k)
                if (!line(prev[k], pts[k])) return false;
        }
    }
    if (area.empty()) return true;
    // Two pixels of room: the engine clips a line whose end comes that close.
    const QRect inner = bounds_.adjusted(2, 2, -2, -2);
    if (!inner.contains(QRect(QPoint(left, top), QPoint(right, bottom))) ||
        !bounds_.contains(area.rect()) || !sprite_.Begin(area.rect(), colour.rgb()))
        return false;
    for (const auto& [stamp, at] : placed_)
        sprite_.Stamp(*stamp, at);
    sprite_.Draw(p);
    return true;
}

void FramePainter::DrawSphere3D(QPainter& p, const Vec3& centre, double radius, double subdivision,
                                const QColor& colour) {
    // Builds the points once in sphere_; StampSphere and the direct way below both read them from
    // there.
    sphere_.build(view_->matrix, centre[0], centre[1], centre[2], radius, subdivision, view_->xc,
                  view_->yc);
    if (StampSphere(p, colour)) {
        ++counts_.stampedSpheres;
        return;
    }
    ++counts_.directSpheres;
    p.setPen(SpherePen(colour));
    // One batch per sphere: the meridians as polylines, then the parallels.
    lines_.clear();
    const int meridians = sphere_.meridianCount();
    const int perMeridian = sphere_.pointsPerMeridian();
    for (int j = 0; j < meridians; ++j) {
        const ScreenPoint* pts = sphere_.meridian(j);
        for (int k = 0; k + 1 < perMeridian; ++k) {
            lines_.append(QLine(ToQPoint(pts[k]), ToQPoint(pts[k + 1])));
        }
        if (j > 0) {
            const ScreenPoint* prev = sphere_.meridian(j - 1);
            for (int k = 1; k + 1 < perMeridian; ++k) {
                lines_.append(QLine(ToQPoint(prev[k]), ToQPoint(pts[k])));
            }
        }
    }
    // Draws with the pen set above, which the stamped way leaves untouched; callers therefore set
    // their own pen before drawing anything else.
    p.drawLines(lines_);
}

void FramePainter::PaintFrame(QPainter& p, const FrameView& view, const EngineArrays& arrays,
                              const FrameReadout& sim, const SettingsBlock& settings) {
    view_ = &view;
    arrays_ = &arrays;
    sim_ = &sim;
    settings_ = &settings;
    fs_ = settings.renderOptions.sampleRate;
    // Fixed before anything is drawn, so that all points and the panel's zoom line share one z
    // scale in a frame.
    zs_ = {view.autoZoom, settings.renderOptions.zZoom, sim.maxLeft, sim.maxRight};

    counts_ = {};
    // Comes before the frame takes its first stamp. placed_ may still hold pointers from the last
    // frame, but it is cleared before each use.
    stamps_.Trim();
    // Stamps hold whole device pixels: they serve an unscaled raster device
    // whose drawing lands on whole pixels, in plain source-over.
    const QTransform device = p.deviceTransform(), world = p.worldTransform();
    stampable_ = !direct_ && p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster &&
                 p.device() && device.type() <= QTransform::TxTranslate &&
                 world.type() <= QTransform::TxTranslate && IsWhole(device.dx()) &&
                 IsWhole(device.dy()) && IsWhole(world.dx()) && IsWhole(world.dy()) &&
                 p.opacity() == 1.0 && p.compositionMode() == QPainter::CompositionMode_SourceOver;
    // The device's area in the painter's coordinates: with the origin moved 30 to the right on a
    // device 400 wide, x runs from -30 to 369. It is set only when stampable_ holds, which both
    // stamping methods check first.
    if (stampable_)
        bounds_ = QRect(0, 0, p.device()->width(), p.device()->height())
                      .translated(-static_cast<int>(world.dx()), -static_cast<int>(world.dy()));

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);
    p.setFont(font_);
    p.setBrush(Qt::NoBrush);
    p.setPen(kTextColour);

    if (view.showData) {
        // Labels take room in cells of the device's area; a group that would
        // cover another is left out.
        const QTransform world = p.worldTransform();
        const QPaintDevice* device = p.device();
        labelArea_ =
            device ? QRect(0, 0, device->width(), device->height())
                         .translated(-static_cast<int>(world.dx()), -static_cast<int>(world.dy()))
                   : QRect(-10000, -10000, 20000, 20000);
        // Under scaling or rotation a shift is not enough, so the device's corners are mapped
        // back: at scale 2, a device of 400 x 300 gives an area of 200 x 150.
        if (world.type() > QTransform::TxTranslate && device)
            labelArea_ = world.inverted().mapRect(QRect(0, 0, device->width(), device->height()));
        // The extra column takes the remainder of the division; without it the right edge could
        // fall outside the grid. Rows work the same way.
        labelColumns_ = labelArea_.width() / kLabelCell + 1;
        labelRows_ = labelArea_.height() / kLabelCell + 1;
        labelCells_.assign(std::size_t(labelColumns_) * std::size_t(labelRows_), 0);
        labelRooms_.clear();
        keptGroups_.clear();
        keptCount_ = 0;
        // Drawn before the links and masses so that its room is reserved first.
        DrawPanel(p);
    }
    for (int j = 0; j < arrays.linkCount(); ++j)
        DrawLink(p, j);
    for (int i = 0; i < arrays.massCount(); ++i)
        DrawMass(p, i);
    if (view.showData) {
        // The labels over the whole picture, each group in its own room on
        // the view's ground, so that a dense mesh behind does not hide it.
        std::size_t at = 0;
        // The kept labels lie in one flat list in the order of the groups, and at is where each
        // group starts: groups of 2 and 3 start at 0 and 2.
        for (const auto& [count, room] : keptGroups_) {
            p.fillRect(labelRooms_[room], kLabelGround);
            p.setPen(kTextColour);
            DrawTexts(p, keptLabels_.data() + at, count);
            at += std::size_t(count);
        }
        DrawAxes(p);
    }

    p.restore();
    view_ = nullptr;
    arrays_ = nullptr;
    sim_ = nullptr;
    settings_ = nullptr;
}

void FramePainter::DrawPanel(QPainter& p) {
    const double fs = fs_;
    // The zoom line shows what a displacement of 1 becomes on the z axis. Time is the step count
    // over the sample rate: 22050 steps at 44100 give 0.5 s.
    const TextAt panel[8] = {{10, 14, LabelText("Z-Zoom=", ZScale(zs_, 1.0), "")},
                             {10, 42, LabelText("Time=", sim_->n / fs, "s")},
                             {10, 56, LabelText("Inp L=", sim_->inLeft, "m")},
                             {10, 70, LabelText("Inp R=", sim_->inRight, "m")},
                             {10, 84, LabelText("Out L=", sim_->outLeft, "m")},
                             {10, 98, LabelText("Out R=", sim_->outRight, "m")},
                             {10, 112, LabelText("Max L=", sim_->maxLeft, "m")},
                             {10, 126, LabelText("Max R=", sim_->maxRight, "m")}};
    // The panel is always drawn; the labels of masses and links keep off it.
    TakeLabelRoom(panel, 8);
    DrawTexts(p, panel, 8);
}

void FramePainter::DrawLink(QPainter& p, int j) {
    const LinkCoefficients& link = arrays_->link(j);
    const Mat3& m = view_->matrix;
    const int xc = view_->xc, yc = view_->yc;
    const Vec3 pa = ViewPoint(link.a), pb = ViewPoint(link.b);
    const ScreenPoint a = ProjectPoint(m, pa[0], pa[1], pa[2], xc, yc);
    const ScreenPoint b = ProjectPoint(m, pb[0], pb[1], pb[2], xc, yc);
    // The half is cut towards zero, so an odd distance leans towards a: from 10 to 15 gives 12,
    // from 15 to 10 gives 13.
    const int mx = (b.x - a.x) / 2 + a.x;
    const int my = (b.y - a.y) / 2 + a.y;

    QColor colour(0, 0, 0);
    // Stays the measure of the line's width unless the link is a Gum, which replaces it with the
    // value of its curve.
    double width = link.kTotal;
    switch (link.linkType) {
    case kLinkHammer:
        // Apart (second below first): the hammer exerts no force.
        if (pb[2] < pa[2]) colour = QColor(255, 255, 255);
        break;
    case kLinkBow: {
        // Motion per sample times the sample rate gives m/s. Red grows with it: 200 m/s gives 200
        // * 255 / 1000 = 51.
        const double w = arrays_->relativeMotion(link.a, link.b) * fs_;
        colour = QColor(Clip255(w * 255 / 1000), 0, 0);
        if (view_->showData) {
            p.setPen(kTextColour);
            const TextAt labels[2] = {
                {mx + 5, my + 5, LabelText("dv=", w, "m/s")},
                {mx + 5, my - 5, LabelText("Z=", Bow(link.curve, w), "Ns/m")}};
            if (TakeLabelRoom(labels, 2))
                KeepLabels(labels, 2);
            else
                counts_.skippedLabels += 2;
        }
        break;
    }
    case kLinkGum: {
        const double u = arrays_->elongation(link.a, link.b);
        // The curve is read at the current elongation, so the line's width follows the stretch. An
        // elongation of 0.2 gives green 51.
        width = Gum(link.curve, u);
        colour = QColor(0, Clip255(u * 255), 0);
        if (view_->showData) {
            p.setPen(kTextColour);
            const TextAt labels[2] = {{mx + 5, my + 5, LabelText("dz=", u, "m")},
                                      {mx + 5, my - 5, LabelText("k=", width, "N/m")}};
            if (TakeLabelRoom(labels, 2))
                KeepLabels(labels, 2);
            else
                counts_.skippedLabels += 2;
        }
        break;
    }
    default:
        break;
    }
    QPen pen(colour, LinkPenWidth(width, link.linkType == kLinkBow), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(ToQPoint(a), ToQPoint(b));
}

void FramePainter::DrawMass(QPainter& p, int i) {
    const Vec3 pt = ViewPoint(i);
    const double kappa = arrays_->invMassDt2(i);
    // Zero marks a mass that does not move. It is drawn even when masses are hidden, and taking it
    // out here keeps 1.0 / kappa below from dividing by zero.
    if (kappa == 0.0) {
        // Ground symbol: a post standing on its base.
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The offsets are added after z was scaled, so the symbol keeps its size at any zoom: 10
        // units high on a base 12 wide.
        DrawLine3D(p, {pt[0], pt[1], pt[2] - 5}, {pt[0], pt[1], pt[2] + 5});
        DrawLine3D(p, {pt[0] - 6, pt[1], pt[2] - 5}, {pt[0] + 6, pt[1], pt[2] - 5});
    } else if (view_->showMasses) {
        const SettingsBlock& s = *settings_;
        const Rgb c = MassRoleColour(
            i, {s.inputLeft, s.inputRight, s.outputLeft, s.outputRight, s.faderLeft, s.faderRight});
        const double size = MassSizeFactor(1.0 / kappa);
        // The mesh stops getting finer at 16: size 1 gives radius 8 and subdivision 4, size 5
        // gives radius 40 and subdivision 16 instead of 20.
        DrawSphere3D(p, pt, 8 * size, std::min(4 * size, 16.0), QColor(c.r, c.g, c.b));
    }
    if (view_->showData) {
        const ScreenPoint s =
            ProjectPoint(view_->matrix, pt[0], pt[1], pt[2], view_->xc, view_->yc);
        const double d = arrays_->z(i);
        p.setPen(kTextColour);
        // Speed is the step since the last sample times the rate: 0.002 after 0.001 at 44100 gives
        // 44.1 m/s.
        const TextAt labels[3] = {
            {s.x, s.y + 10, LabelText("z=", d, "m")},
            {s.x, s.y + 20, LabelText("v=", (d - arrays_->zPrev(i)) * fs_, "m/s")},
            {s.x, s.y + 30, LabelText("f=", arrays_->forceAccumulator(i), "N")}};
        if (TakeLabelRoom(labels, 3))
            KeepLabels(labels, 3);
        else
            counts_.skippedLabels += 3;
    }
}

void FramePainter::DrawAxes(QPainter& p) {
    static const char* const kNames[3] = {"+x", "+y", "+z"};
    // The names at the tips take this black too, as DrawTexts uses the current pen.
    p.setPen(QPen(Qt::black, 1));
    for (int k = 0; k < 3; ++k) {
        Vec3 end{0, 0, 0};
        // The axes skip the z scale, so +z stays 100 units long whatever the zoom.
        end[k] = 100;
        DrawLine3D(p, {0, 0, 0}, end);
        const ScreenPoint s =
            ProjectPoint(view_->matrix, end[0], end[1], end[2], view_->xc, view_->yc);
        const TextAt name{s.x, s.y, kNames[k]};
        DrawTexts(p, &name, 1);
    }
}

} // namespace kymata
