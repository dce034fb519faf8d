#include "gui/view3d/frame_painter.h"

#include "core/engine/curve_eval.h"
#include "core/engine/engine_arrays.h"
#include "core/model/link.h"
#include "core/model/settings_block.h"
#include "core/view3d/frame_rules.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace kymata {
namespace {

const QColor kTextColour(0, 0, 128);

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
    if (QFontInfo(font).family() == font.family()) return font;
    // Without the bitmap face, take the system's fixed-pitch face at the same
    // height and narrow it so that labels keep roughly their intended length.
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    const int avg = QFontMetrics(font).averageCharWidth();
    if (avg > 4) font.setStretch(std::clamp(100 * 5 / avg, 60, 100));
    return font;
}

QPoint ToQPoint(ScreenPoint s) {
    return {s.x, s.y};
}

} // namespace

FramePainter::FramePainter() : font_(MakeViewFont()), ascent_(QFontMetrics(font_).ascent()) {
    // Labels are short ASCII texts in one face: their glyphs and advances are
    // looked up once, so that a label is drawn without shaping it again.
    raw_ = QRawFont::fromFont(font_);
    if (!raw_.isValid()) return;
    QString ascii;
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c)
        ascii.append(QChar(c));
    const QList<quint32> glyphs = raw_.glyphIndexesForString(ascii);
    if (glyphs.size() != ascii.size()) return;
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs);
    for (int i = 0; i < glyphs.size(); ++i) {
        glyphs_[i] = glyphs[i];
        advances_[i] = advances.value(i).x();
    }
    fastText_ = true;
}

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

void FramePainter::DrawLabel(QPainter& p, int x, int y, std::string_view prefix, double v,
                             std::string_view suffix) {
    DrawText(p, x, y, LabelText(prefix, v, suffix));
}

Vec3 FramePainter::ViewPoint(int i) const {
    return {arrays_->x(i) - view_->xc, arrays_->y(i) - view_->yc, ZScale(zs_, arrays_->z(i))};
}

void FramePainter::DrawLine3D(QPainter& p, const Vec3& a, const Vec3& b) {
    const Mat3& m = view_->matrix;
    p.drawLine(ToQPoint(ProjectPoint(m, a[0], a[1], a[2], view_->xc, view_->yc)),
               ToQPoint(ProjectPoint(m, b[0], b[1], b[2], view_->xc, view_->yc)));
}

void FramePainter::DrawSphere3D(QPainter& p, const Vec3& centre, double radius,
                                double subdivision) {
    sphere_.Build(view_->matrix, centre[0], centre[1], centre[2], radius, subdivision, view_->xc,
                  view_->yc);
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
    p.drawLines(lines_);
}

void FramePainter::PaintFrame(QPainter& p, const FrameView& view, const EngineArrays& arrays,
                              const FrameReadout& sim, const SettingsBlock& settings) {
    view_ = &view;
    arrays_ = &arrays;
    sim_ = &sim;
    settings_ = &settings;
    fs_ = settings.renderOptions.sampleRate;
    zs_ = {view.autoZoom, settings.renderOptions.zZoom, sim.maxLeft, sim.maxRight};

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);
    p.setFont(font_);
    p.setBrush(Qt::NoBrush);
    p.setPen(kTextColour);

    if (view.showData) DrawPanel(p);
    for (int j = 0; j < arrays.linkCount(); ++j)
        DrawLink(p, j);
    for (int i = 0; i < arrays.massCount(); ++i)
        DrawMass(p, i);
    if (view.showData) DrawAxes(p);

    p.restore();
    view_ = nullptr;
    arrays_ = nullptr;
    sim_ = nullptr;
    settings_ = nullptr;
}

void FramePainter::DrawPanel(QPainter& p) {
    const double fs = fs_;
    DrawLabel(p, 10, 14, "Z-Zoom=", ZScale(zs_, 1.0), "");
    DrawLabel(p, 10, 42, "Time=", sim_->n / fs, "s");
    DrawLabel(p, 10, 56, "Inp L=", sim_->inLeft, "m");
    DrawLabel(p, 10, 70, "Inp R=", sim_->inRight, "m");
    DrawLabel(p, 10, 84, "Out L=", sim_->outLeft, "m");
    DrawLabel(p, 10, 98, "Out R=", sim_->outRight, "m");
    DrawLabel(p, 10, 112, "Max L=", sim_->maxLeft, "m");
    DrawLabel(p, 10, 126, "Max R=", sim_->maxRight, "m");
}

void FramePainter::DrawLink(QPainter& p, int j) {
    const LinkCoefficients& link = arrays_->link(j);
    const Mat3& m = view_->matrix;
    const int xc = view_->xc, yc = view_->yc;
    const Vec3 pa = ViewPoint(link.a), pb = ViewPoint(link.b);
    const ScreenPoint a = ProjectPoint(m, pa[0], pa[1], pa[2], xc, yc);
    const ScreenPoint b = ProjectPoint(m, pb[0], pb[1], pb[2], xc, yc);
    const int mx = (b.x - a.x) / 2 + a.x;
    const int my = (b.y - a.y) / 2 + a.y;

    QColor colour(0, 0, 0);
    double width = link.kTotal;
    switch (link.linkType) {
    case kLinkHammer:
        // Apart (second below first): the hammer exerts no force.
        if (pb[2] < pa[2]) colour = QColor(255, 255, 255);
        break;
    case kLinkBow: {
        const double w = arrays_->RelativeMotion(link.a, link.b) * fs_;
        colour = QColor(Clip255(w * 255 / 1000), 0, 0);
        if (view_->showData) {
            p.setPen(kTextColour);
            DrawLabel(p, mx + 5, my + 5, "dv=", w, "m/s");
            DrawLabel(p, mx + 5, my - 5, "Z=", Bow(link.curve, w), "Ns/m");
        }
        break;
    }
    case kLinkGum: {
        const double u = arrays_->Elongation(link.a, link.b);
        width = Gum(link.curve, u);
        colour = QColor(0, Clip255(u * 255), 0);
        if (view_->showData) {
            p.setPen(kTextColour);
            DrawLabel(p, mx + 5, my + 5, "dz=", u, "m");
            DrawLabel(p, mx + 5, my - 5, "k=", width, "N/m");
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
    if (kappa == 0.0) {
        // Ground symbol: a post standing on its base.
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        DrawLine3D(p, {pt[0], pt[1], pt[2] - 5}, {pt[0], pt[1], pt[2] + 5});
        DrawLine3D(p, {pt[0] - 6, pt[1], pt[2] - 5}, {pt[0] + 6, pt[1], pt[2] - 5});
    } else if (view_->showMasses) {
        const SettingsBlock& s = *settings_;
        const Rgb c = MassRoleColour(
            i, {s.inputLeft, s.inputRight, s.outputLeft, s.outputRight, s.faderLeft, s.faderRight});
        const double size = MassSizeFactor(1.0 / kappa);
        p.setPen(QPen(QColor(c.r, c.g, c.b), 1));
        DrawSphere3D(p, pt, 8 * size, std::min(4 * size, 16.0));
    }
    if (view_->showData) {
        const ScreenPoint s =
            ProjectPoint(view_->matrix, pt[0], pt[1], pt[2], view_->xc, view_->yc);
        const double d = arrays_->z(i);
        p.setPen(kTextColour);
        DrawLabel(p, s.x, s.y + 10, "z=", d, "m");
        DrawLabel(p, s.x, s.y + 20, "v=", (d - arrays_->zPrev(i)) * fs_, "m/s");
        DrawLabel(p, s.x, s.y + 30, "f=", arrays_->forceAccumulator(i), "N");
    }
}

void FramePainter::DrawAxes(QPainter& p) {
    static const char* const kNames[3] = {"+x", "+y", "+z"};
    p.setPen(QPen(Qt::black, 1));
    for (int k = 0; k < 3; ++k) {
        Vec3 end{0, 0, 0};
        end[k] = 100;
        DrawLine3D(p, {0, 0, 0}, end);
        const ScreenPoint s =
            ProjectPoint(view_->matrix, end[0], end[1], end[2], view_->xc, view_->yc);
        DrawText(p, s.x, s.y, kNames[k]);
    }
}

} // namespace kymata
