// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A 3D view: an MDI child that runs its own slow-motion simulation of one
// document's model, one sample per timer tick, and draws it in three
// dimensions. The user turns and zooms it with the mouse and the palette's 3D
// tools, switches four display toggles and restarts it; the faders move the
// fader masses while it runs.
#include "core/view3d/view_math.h"
#include "gui/app/child_window.h"
#include "gui/view3d/frame_painter.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>

#include <QTimer>
#include <string>

#include <functional>
#include <memory>
#include <random>

namespace kymata {

class EngineArrays;
class Simulation;
class ViewProgress;
struct Model;
struct SettingsBlock;

// What a view needs from the windows around it. Every hook may be empty (the
// view then does without: no tool selected, no fader value, no menus).
struct ViewPanels {
    // Whether palette button k is pressed (1 rotate tool, 2 zoom tool).
    std::function<bool(int button)> buttonPressed;
    // Shows palette button k pressed (the palette releases it by itself).
    std::function<void(int button)> pressButton;
    // Current value of fader 1 or 2, metres.
    std::function<double(int fader)> faderValue;
    // The view became active: raise the fader panel and the palette, set the
    // palette's 3D mode, grey the document commands and enable 908-911 and 810.
    std::function<void()> activated;
    // Puts or removes the check mark of a frame menu item.
    std::function<void(int command, bool checked)> setChecked;
    // Shows an error message box (caption "Render", stop icon) owned by the view.
    std::function<void(QWidget* owner, const QString& text)> showError;
};

class View3dWindow : public QAbstractScrollArea, public ChildWindow {
    Q_OBJECT
public:
    static constexpr int kTimerId = 1214;
    static constexpr int kAnimateCommand = 908;
    static constexpr int kShowMassesCommand = 909;
    static constexpr int kShowDataCommand = 910;
    static constexpr int kAutoZoomCommand = 911;
    static constexpr int kRestartCommand = 810;
    static inline const QString kTitlePrefix = QStringLiteral("3D-View from: ");

    // Makes a view of model and settings (not owned; they must outlive the
    // view: the document closes its views before they go). document identifies
    // the owner for CloseViewsOf. Returns null, and shows nothing, when the
    // engine tables cannot be allocated. The timer starts with start().
    static View3dWindow* Create(const void* document, const QString& documentName, Model& model,
                                SettingsBlock& settings, ViewPanels panels,
                                QWidget* parent = nullptr);
    ~View3dWindow() override;

    // Starts the timer at 1000 / F ms (F the document's 3D-View rate) and shows
    // an input file error once. Call after the window is shown.
    void start();
    // Scales the view (never up) and centres the picture so that every mass,
    // at rest and swinging as far as Auto Z-Zoom draws it, is inside the
    // window; start() does this once.
    void fitToModel();
    // Where the masses stand on the screen at rest (client coordinates).
    QRect modelRect() const;

    // Commands 908-911 and 810; false for any other number.
    bool handleCommand(int number) override;
    // A view holds nothing to save: it may always close.
    bool canClose() override { return true; }
    // The view became the active MDI child.
    void childActivated() override;
    void approveClose() override {}
    // Reads the fader's value itself (faderMessage).
    void faderMoved(int fader, double) override { faderMessage(fader); }
    // "UpDateAcc": fader 1 or 2 moved. Puts the fader mass at the fader's
    // value at rest, unless it is fixed, an input mass or no mass at all.
    void faderMessage(int fader);
    // One timer tick: animation step, repaint request, fast-forward to the
    // start time when due, one sample.
    void tick();
    // Command 810 in the view: reload the model and restart the run.
    void restart();

    // Timer period in milliseconds for a view rate of f Hz.
    static int TimerPeriod(double f);

    // State, for the window's own tests and the frame's menus.
    const void* document() const { return document_; }
    bool animate() const { return animate_; }
    bool showMasses() const { return showMasses_; }
    bool showData() const { return showData_; }
    bool autoZoom() const { return autoZoom_; }
    bool startAborted() const { return startFlag_; }
    const Mat3& viewMatrix() const { return matrix_; }
    void setViewMatrix(const Mat3& m) { matrix_ = m; }
    std::int16_t tickCount() const { return ticks_; }
    double firstStep() const { return step1_; }
    double secondStep() const { return step2_; }
    const QTimer& timer() const { return timer_; }
    const Simulation& simulation() const { return *sim_; }
    const EngineArrays& arrays() const { return *arrays_; }
    // View centre: half the outer size of the MDI subwindow (or of this
    // widget when it stands alone).
    QPoint viewCentre() const;
    // Draws the current frame with the window's origin and background.
    void renderFrame(QPainter& p);
    // Replaces the generator behind the random animation steps (tests).
    void seedAnimation(unsigned seed) { random_.seed(seed); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A new run on the document's current render options.
    std::unique_ptr<Simulation> newRun();
    View3dWindow(const void* document, const QString& documentName, Model& model,
                 SettingsBlock& settings, ViewPanels panels, std::unique_ptr<EngineArrays> arrays,
                 QWidget* parent);
    void updateCheckMarks();
    void loadArrays();
    FrameReadout readout() const;

    const void* document_;
    // The document's file, "" while untitled: its folder is the last place the
    // run looks for its input file.
    std::string modelPath_;
    Model& model_;
    SettingsBlock& settings_;
    ViewPanels panels_;
    std::unique_ptr<EngineArrays> arrays_;
    std::unique_ptr<ViewProgress> progress_;
    std::unique_ptr<Simulation> sim_;
    FramePainter painter_;
    QTimer timer_;

    Mat3 matrix_ = InitialViewMatrix();
    // The picture fitted to the window when it started: the matrix a double
    // click returns to, and the shift of the view's canvas that centres the
    // model (the document's model is not touched).
    Mat3 fittedMatrix_ = InitialViewMatrix();
    QPoint fitShift_;
    bool animate_ = false;
    bool showMasses_ = true;
    bool showData_ = false;
    // On at the start, so that a model shows its motion at once.
    bool autoZoom_ = true;
    std::int16_t ticks_ = 0;
    double step1_ = 3, step2_ = 3;
    bool leftHeld_ = false, rightHeld_ = false;
    QPoint last_{0, 0};
    bool startFlag_ = false;
    bool inTick_ = false;
    // Set once the window closes: from then on it never reads the document,
    // which may be gone before the deferred deletion of the window.
    bool closed_ = false;
    std::minstd_rand random_{std::random_device{}()};
};

} // namespace kymata
