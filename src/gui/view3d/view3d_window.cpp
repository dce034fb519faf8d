// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/view3d/view3d_window.h"

#include "core/engine/engine_arrays.h"
#include "core/engine/simulation.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"
#include "gui/app/file_names.h"
#include "gui/view3d/view_progress.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kymata {
namespace {

// Scroll units of 10 px, 100 units each way from the middle: the picture
// pans by up to 1000 px in either direction, starting centred.
constexpr int kScrollUnit = 10;
constexpr int kScrollRange = 100;
const QColor kBackground(128, 128, 128);

// The animation's new rotation steps, drawn every 50 ticks; r = 7 keeps them.
constexpr double kSteps[7][2] = {{3, 0}, {3, 3}, {0, 3}, {0, -3}, {-3, 0}, {-3, -3}, {-3, 3}};

} // namespace

View3dWindow* View3dWindow::Create(const void* document, const QString& documentName, Model& model,
                                   SettingsBlock& settings, ViewPanels panels, QWidget* parent) {
    auto arrays = EngineArrays::allocate();
    if (!arrays) return nullptr;
    return new View3dWindow(document, documentName, model, settings, std::move(panels),
                            std::move(arrays), parent);
}

View3dWindow::View3dWindow(const void* document, const QString& documentName, Model& model,
                           SettingsBlock& settings, ViewPanels panels,
                           std::unique_ptr<EngineArrays> arrays, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document), model_(model), settings_(settings),
      panels_(std::move(panels)), arrays_(std::move(arrays)) {
    if (documentName != QLatin1String("Untitled")) modelPath_ = LocalPath(documentName);
    setWindowTitle(kTitlePrefix + documentName);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setRange(-kScrollRange, kScrollRange);
        bar->setValue(0);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setTracking(true);
    }
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    resize(500, 400);

    loadArrays();
    // No title to show progress in and an empty name; the progress hooks only
    // let the right button stop a fast-forward.
    progress_ = std::make_unique<ViewProgress>();
    sim_ = newRun();

    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &View3dWindow::tick);
}

std::unique_ptr<Simulation> View3dWindow::newRun() {
    const std::string input =
        InputPathBesideModel(settings_.renderOptions.inputFileString(), modelPath_);
    return std::make_unique<Simulation>(settings_.renderOptions, *arrays_, progress_.get(),
                                        std::string(), input);
}

View3dWindow::~View3dWindow() {
    timer_.stop();
    sim_.reset(); // closes the input file before the arrays it runs on go
    progress_.reset();
    arrays_.reset();
}

int View3dWindow::TimerPeriod(double f) {
    // The options dialog admits only F >= 1; a file may still hold 0, a
    // negative value or garbage, which would stop or flood the timer.
    if (!(f > 0.0) || !std::isfinite(f)) f = 10.0;
    const double ms = std::nearbyint(1000.0 / f);
    if (ms < 1.0) return 1;
    if (ms > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(ms);
}

QRect View3dWindow::modelRect() const {
    const QPoint c = viewCentre();
    QRect box;
    for (int i = 0; i < model_.masses.count(); ++i) {
        const Mass& mass = model_.masses[i];
        const ScreenPoint s = ProjectPoint(matrix_, mass.x + fitShift_.x() - c.x(),
                                           mass.y + fitShift_.y() - c.y(), 0.0, c.x(), c.y());
        box |= QRect(s.x, s.y, 1, 1);
    }
    return box.translated(-QPoint(horizontalScrollBar()->value() * kScrollUnit,
                                  verticalScrollBar()->value() * kScrollUnit));
}

void View3dWindow::fitToModel() {
    matrix_ = InitialViewMatrix();
    fitShift_ = {};
    const QRect box = modelRect();
    const QSize room = viewport()->size();
    if (box.isEmpty() || room.isEmpty()) return;
    // Room for the masses' symbols and for the swing Auto Z-Zoom draws
    // (100 units up and down).
    constexpr int kMargin = 20;
    constexpr int kSwing = 100;
    // Two pixels to spare for the rounding of every projected point.
    const double sx = (room.width() - 2.0 * kMargin - 2) / std::max(1, box.width());
    const double sy = (room.height() - 2.0 * kMargin - 2) / std::max(1, box.height() + 2 * kSwing);
    const double s = std::min({1.0, sx, sy});
    if (s > 0 && s < 1.0) ScaleView(matrix_, s, s, s);
    fittedMatrix_ = matrix_;
    // The screen shift (ox, oy) that centres the model, as a shift of the
    // canvas: x moves the picture by s*dx, y by s*dy/4 right and up.
    const QPoint o = viewport()->rect().center() - modelRect().center();
    const double k = s > 0 && s < 1.0 ? s : 1.0;
    const int dy = static_cast<int>(std::lrint(-4.0 * o.y() / k));
    const int dx = static_cast<int>(std::lrint((o.x() + o.y()) / k));
    fitShift_ = QPoint(dx, dy);
    loadArrays();
}

void View3dWindow::start() {
    fitToModel();
    timer_.start(TimerPeriod(settings_.renderOptions.viewRate));
    if (sim_->error() != 0) {
        const QString text = QString::fromLatin1(RenderErrorMessage(sim_->error()));
        if (panels_.showError) {
            panels_.showError(this, text);
        } else {
            QMessageBox::critical(this, QStringLiteral("Render"), text);
        }
    }
}

void View3dWindow::loadArrays() {
    // A model the tables refuse leaves them empty: the view then shows nothing
    // moving, which the editor's own render reports properly.
    // The fitted picture moves the masses on the view's own canvas only:
    // nothing of the motion depends on where a mass is drawn.
    if (fitShift_.isNull()) {
        arrays_->loadModel(settings_.renderOptions.sampleRate, model_, settings_);
    } else {
        Model shifted = model_;
        for (int i = 0; i < shifted.masses.count(); ++i) {
            Mass& mass = shifted.masses[i];
            mass.x = static_cast<std::int16_t>(std::clamp(mass.x + fitShift_.x(), -32768, 32767));
            mass.y = static_cast<std::int16_t>(std::clamp(mass.y + fitShift_.y(), -32768, 32767));
        }
        arrays_->loadModel(settings_.renderOptions.sampleRate, shifted, settings_);
    }
}

bool View3dWindow::handleCommand(int number) {
    switch (number) {
    case kAnimateCommand:
        animate_ = !animate_;
        break;
    case kShowMassesCommand:
        showMasses_ = !showMasses_;
        break;
    case kShowDataCommand:
        showData_ = !showData_;
        break;
    case kAutoZoomCommand:
        autoZoom_ = !autoZoom_;
        break;
    case kRestartCommand:
        restart();
        return true;
    default:
        return false;
    }
    updateCheckMarks();
    return true;
}

void View3dWindow::updateCheckMarks() {
    if (!panels_.setChecked) return;
    panels_.setChecked(kAnimateCommand, animate_);
    panels_.setChecked(kShowMassesCommand, showMasses_);
    panels_.setChecked(kShowDataCommand, showData_);
    panels_.setChecked(kAutoZoomCommand, autoZoom_);
}

void View3dWindow::childActivated() {
    if (panels_.activated) panels_.activated();
    updateCheckMarks();
}

void View3dWindow::faderMessage(int fader) {
    if (closed_) return;
    if (fader != 1 && fader != 2) return;
    if (arrays_->massCount() < 1) return;
    const int m = fader == 1 ? settings_.faderLeft : settings_.faderRight;
    if (m < 0 || m >= arrays_->massCount()) return;
    if (arrays_->invMassDt2(m) == 0.0) return;
    if (m == settings_.inputLeft || m == settings_.inputRight) return;
    const double v = panels_.faderValue ? panels_.faderValue(fader) : 0.0;
    arrays_->setPosition(m, v, v); // jumps to the fader position at rest
}

void View3dWindow::tick() {
    // The fast-forward lets events through; a tick must not run inside itself.
    if (inTick_ || closed_) return;
    inTick_ = true;
    ticks_ = static_cast<std::int16_t>(ticks_ + 1);
    if (animate_) {
        RotateView(matrix_, step1_, step2_, 0);
        if (ticks_ % 50 == 0) {
            const int r = static_cast<int>(std::uniform_int_distribution<int>(0, 7)(random_));
            if (r < 7) {
                step1_ = kSteps[r][0];
                step2_ = kSteps[r][1];
            }
        }
    }
    viewport()->update();

    if (!startFlag_) {
        const double start = settings_.renderOptions.viewStart;
        // The run's own rate: the fast-forward counts at it, so a rate changed
        // in the options since cannot make every tick fast-forward anew.
        const double samples = std::nearbyint(start * sim_->options().sampleRate);
        if (samples > sim_->n()) {
            progress_->BeginWatch();
            startFlag_ = sim_->fastForward(start);
            progress_->EndWatch();
        }
    }
    sim_->sample();
    inTick_ = false;
}

void View3dWindow::restart() {
    if (closed_) return;
    if (panels_.pressButton) panels_.pressButton(3);
    loadArrays();
    // A new run on the document's current options: the same as restarting the
    // old one, except that a rate or input file changed meanwhile now applies
    // to the run as it already does to the reloaded tables.
    sim_ = newRun();
    startFlag_ = false;
}

QPoint View3dWindow::viewCentre() const {
    const QWidget* outer = qobject_cast<QMdiSubWindow*>(parentWidget());
    const QSize size = outer ? outer->frameGeometry().size() : frameGeometry().size();
    return {size.width() / 2, size.height() / 2};
}

FrameReadout View3dWindow::readout() const {
    return {sim_->n(),        sim_->inLeft(),  sim_->inRight(), sim_->outLeft(),
            sim_->outRight(), sim_->maxLeft(), sim_->maxRight()};
}

void View3dWindow::renderFrame(QPainter& p) {
    p.fillRect(viewport()->rect(), kBackground);
    p.translate(-horizontalScrollBar()->value() * kScrollUnit,
                -verticalScrollBar()->value() * kScrollUnit);
    FrameView view;
    view.matrix = matrix_;
    const QPoint c = viewCentre();
    view.xc = c.x();
    view.yc = c.y();
    view.showMasses = showMasses_;
    view.showData = showData_;
    view.autoZoom = autoZoom_;
    painter_.PaintFrame(p, view, *arrays_, readout(), settings_);
}

void View3dWindow::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    if (closed_) {
        p.fillRect(viewport()->rect(), kBackground);
        return;
    }
    renderFrame(p);
}

void View3dWindow::closeEvent(QCloseEvent* event) {
    // Nothing can refuse: a view holds nothing to save.
    closed_ = true;
    timer_.stop();
    QAbstractScrollArea::closeEvent(event);
}

void View3dWindow::scrollContentsBy(int, int) {
    viewport()->update();
}

void View3dWindow::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton b = event->button();
    if (b != Qt::LeftButton && b != Qt::RightButton) return;
    setFocus(Qt::MouseFocusReason);
    if (leftHeld_ || rightHeld_) return; // the other button already drags
    last_ = event->position().toPoint();
    // Qt keeps sending this widget the mouse while a button is down, which is
    // the capture the drag needs.
    (b == Qt::LeftButton ? leftHeld_ : rightHeld_) = true;
}

void View3dWindow::mouseReleaseEvent(QMouseEvent* event) {
    bool* held = event->button() == Qt::LeftButton    ? &leftHeld_
                 : event->button() == Qt::RightButton ? &rightHeld_
                                                      : nullptr;
    if (!held || !*held) return;
    *held = false;
}

void View3dWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const double dx = last_.x() - pos.x();
    const double dy = last_.y() - pos.y();
    const auto pressed = [&](int k) { return panels_.buttonPressed && panels_.buttonPressed(k); };
    if (pressed(1) && leftHeld_) {
        RotateView(matrix_, dy / 2, dx / 2, 0);
    } else if (rightHeld_ || (pressed(2) && leftHeld_)) {
        const double s = 1 + dy / 100 + dx / 100;
        ScaleView(matrix_, s, s, s);
    }
    last_ = pos;
}

void View3dWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    matrix_ = fittedMatrix_;
}

} // namespace kymata
