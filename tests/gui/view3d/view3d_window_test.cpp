// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/view3d/view3d_window.h"

#include "core/engine/engine_arrays.h"
#include "core/engine/simulation.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace kymata {
namespace {

// A document's data and what the panels around a view report.
struct Doc {
    Model model;
    SettingsBlock settings;
    // Keyed by command id. A later report overwrites an earlier one, so the map holds the latest
    // state of each check mark and not a history.
    std::map<int, bool> checks;
    std::vector<QString> errors;
    std::vector<int> pressedButtons;
    // Read afresh each time the view asks which button is pressed, so a test can change tools
    // under a living view by assigning it.
    int toolButton = 1; // the palette's selected 3D tool
    // Indexed directly by the number the view passes, so only 0 to 2 may be asked for. Messages 1
    // and 2 use entries 1 and 2.
    double fader[3] = {0, 0.5, -0.25};
    int activations = 0;

    // Three masses in a row, 100 apart, joined 0-1-2. Only mass 0 is fixed, and the tests below
    // rely on these indexes and on the count of 3.
    Doc() {
        model.masses.insert(NewMass(100, 100, true));
        model.masses.insert(NewMass(200, 100, false));
        model.masses.insert(NewMass(300, 100, false));
        model.links.insert(NewLink(0, 1, DefaultCurve()));
        model.links.insert(NewLink(1, 2, DefaultCurve()));
        // Given in millimetres, while the view's arrays hold metres: 1.0 here reads as 0.001
        // there.
        model.masses[1].z0 = 1.0;
        settings.outputLeft = 2;
        settings.outputRight = 2;
    }

    // The callbacks capture this, so the Doc must stay at its address and outlive every call the
    // view makes through them.
    ViewPanels Panels() {
        ViewPanels p;
        p.buttonPressed = [this](int k) { return k == toolButton; };
        p.pressButton = [this](int k) { pressedButtons.push_back(k); };
        p.faderValue = [this](int k) { return fader[k]; };
        p.activated = [this] { ++activations; };
        p.setChecked = [this](int c, bool on) { checks[c] = on; };
        p.showError = [this](QWidget*, const QString& text) { errors.push_back(text); };
        return p;
    }

    // The view comes back to the document's model and settings at a restart. Tests therefore
    // declare the Doc before the view, so that the view is destroyed first.
    std::unique_ptr<View3dWindow> View() {
        return std::unique_ptr<View3dWindow>(
            View3dWindow::Create(this, "TEST.KYM", model, settings, Panels()));
    }
};

TEST(View3dWindow, TitleAndInitialState) {
    Doc doc;
    auto view = doc.View();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowTitle(), "3D-View from: TEST.KYM");
    EXPECT_FALSE(view->animate());
    EXPECT_TRUE(view->showMasses());
    EXPECT_FALSE(view->showData());
    EXPECT_TRUE(view->autoZoom()); // a model shows its motion at once
    EXPECT_EQ(view->viewMatrix(), InitialViewMatrix());
    EXPECT_EQ(view->firstStep(), 3);
    EXPECT_EQ(view->secondStep(), 3);
    EXPECT_EQ(view->arrays().massCount(), 3);
}

// The scroll bars start in the middle and pan the picture either way, by up
// to 1000 pixels.
TEST(View3dWindow, ScrollBarsPanBothWays) {
    Doc doc;
    auto view = doc.View();
    ASSERT_TRUE(view);
    const QRect start = view->modelRect();
    for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
        EXPECT_EQ(bar->minimum(), -100);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 0);
    }
    view->horizontalScrollBar()->setValue(-100);
    view->verticalScrollBar()->setValue(-100);
    // One bar step is 10 pixels and the picture moves against the bar: -100 shifts it by +1000 to
    // the right and down.
    EXPECT_EQ(view->modelRect().topLeft(), start.topLeft() + QPoint(1000, 1000));
    view->horizontalScrollBar()->setValue(100);
    view->verticalScrollBar()->setValue(100);
    EXPECT_EQ(view->modelRect().topLeft(), start.topLeft() - QPoint(1000, 1000));
}

TEST(View3dWindow, TimerPeriodFromTheViewRate) {
    // The period is 1000 / f rounded to whole milliseconds: 1000 / 7 = 142.86 gives 143. Zero and
    // negative rates fall back to 100 ms, and a huge rate, which would round to 0, is held at 1
    // ms.
    const struct {
        double f;
        int ms;
    } cases[] = {{10, 100},
                 {3, 333},
                 {1, 1000},
                 {7, 143},
                 // Values the options dialog refuses but a file may hold.
                 {0, 100},
                 {-5, 100},
                 {1e9, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(View3dWindow::TimerPeriod(c.f), c.ms) << c.f;
        // A new document and view for each case, so the interval checked can only come from this
        // case's rate.
        Doc doc;
        doc.settings.renderOptions.viewRate = c.f;
        auto view = doc.View();
        view->start();
        EXPECT_TRUE(view->timer().isActive());
        EXPECT_EQ(view->timer().interval(), c.ms) << c.f;
    }
}

TEST(View3dWindow, TogglesSetTheirCheckMarks) {
    Doc doc;
    auto view = doc.View();
    view->childActivated();
    EXPECT_EQ(doc.activations, 1);
    // Activation reports all four toggles at once, so the menu matches this view: 908 is
    // animation, 909 the masses, 910 the data and 911 the automatic zoom.
    EXPECT_EQ(doc.checks,
              (std::map<int, bool>{{908, false}, {909, true}, {910, false}, {911, true}}));
    // Each command flips its flag and reports the new state at once; the map below is full without
    // another activation.
    EXPECT_TRUE(view->handleCommand(908));
    EXPECT_TRUE(view->handleCommand(910));
    EXPECT_TRUE(view->handleCommand(909));
    EXPECT_TRUE(view->handleCommand(911));
    EXPECT_EQ(doc.checks,
              (std::map<int, bool>{{908, true}, {909, false}, {910, true}, {911, false}}));
    EXPECT_TRUE(view->animate() && !view->showMasses() && view->showData() && !view->autoZoom());
    EXPECT_FALSE(view->handleCommand(806)); // not the view's: the frame's to handle
}

TEST(View3dWindow, EveryTickIsOneSampleAfterTheStartTime) {
    // The first tick runs ahead to the start time at 22050 samples per second and then does its
    // own sample: 1.0 s gives 22050 + 1 = 22051, and 0.01 s gives 220.5, rounded to 220, + 1 =
    // 221.
    const struct {
        double start;
        int afterFirstTick;
    } cases[] = {{0.0, 1}, {1.0, 22051}, {0.01, 221}}; // 220.5 samples: ties to even
    for (const auto& c : cases) {
        Doc doc;
        doc.settings.renderOptions.viewStart = c.start;
        auto view = doc.View();
        view->tick();
        EXPECT_EQ(view->simulation().n(), c.afterFirstTick) << c.start;
        view->tick();
        EXPECT_EQ(view->simulation().n(), c.afterFirstTick + 1) << c.start;
        EXPECT_FALSE(view->startAborted());
    }
}

TEST(View3dWindow, RightPressStopsTheFastForwardUntilRestart) {
    Doc doc;
    doc.settings.renderOptions.viewStart = 1.0;
    auto view = doc.View();
    view->show();
    // On the heap because postEvent hands the event to Qt's queue, which deletes it.
    QMouseEvent* press = new QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                                         Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    // Posted, not sent: the press has to wait in the queue until the fast-forward inside tick()
    // looks for events. Sent directly, it would arrive before the run began.
    QCoreApplication::postEvent(view->viewport(), press);
    view->tick();
    EXPECT_TRUE(view->startAborted());
    const int reached = view->simulation().n();
    // How far the run gets before it notices the press is not fixed, so only the bounds are
    // checked and the value reached is kept for the next tick.
    EXPECT_LT(reached, 22050);
    EXPECT_GT(reached, 0);

    // The press was consumed: it started no zoom.
    const Mat3 before = view->viewMatrix();
    // A move with the right button held would zoom if the press had also begun a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 0), QPointF(10, 0), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(view->viewMatrix(), before);

    view->tick();
    EXPECT_EQ(view->simulation().n(), reached + 1); // no second fast-forward

    // Command 810 is the restart: it presses panel button 3, clears the abort and goes back to
    // sample 0, so the next tick fast-forwards in full again.
    EXPECT_TRUE(view->handleCommand(810));
    EXPECT_EQ(doc.pressedButtons, std::vector<int>{3});
    EXPECT_FALSE(view->startAborted());
    EXPECT_EQ(view->simulation().n(), 0);
    view->tick();
    EXPECT_EQ(view->simulation().n(), 22051);
}

TEST(View3dWindow, ARateChangedWhileRunningTakesEffectAtRestart) {
    Doc doc;
    doc.settings.renderOptions.viewStart = 0.01;
    auto view = doc.View();
    view->tick();
    EXPECT_EQ(view->simulation().n(), 221);
    // At the new rate the start time would be sample 441, beyond the 221 already reached. A tick
    // that took the rate from the settings would run ahead again instead of adding one sample.
    doc.settings.renderOptions.sampleRate = 44100;
    view->tick(); // no fast-forward at every tick from now on
    view->tick();
    EXPECT_EQ(view->simulation().n(), 223);
    view->restart();
    EXPECT_EQ(view->arrays().sampleRate(), 44100);
    view->tick();
    // Now the start is 0.01 * 44100 = 441 samples, plus the tick's own.
    EXPECT_EQ(view->simulation().n(), 442);
}

TEST(View3dWindow, RestartReloadsTheCurrentModel) {
    Doc doc;
    auto view = doc.View();
    for (int i = 0; i < 5; ++i)
        view->tick();
    const Mat3 turned = [] {
        Mat3 m = InitialViewMatrix();
        RotateView(m, 10, 0, 0);
        return m;
    }();
    view->setViewMatrix(turned);
    // Goes into the document only; the view still holds three masses until restart() loads the
    // model again.
    doc.model.masses.insert(NewMass(400, 100, false));
    view->restart();
    EXPECT_EQ(view->arrays().massCount(), 4);
    EXPECT_EQ(view->simulation().n(), 0);
    EXPECT_DOUBLE_EQ(view->arrays().z(1), 0.001); // back at z0 = 1 mm
    EXPECT_EQ(view->viewMatrix(), turned);        // the view is kept
}

TEST(View3dWindow, AnimationTurnsEveryTickAndRedrawsStepsEveryFifty) {
    Doc doc;
    auto view = doc.View();
    view->handleCommand(908);
    // A fixed seed makes the random steps, and so the set of pairs counted below, the same in
    // every run.
    view->seedAnimation(7);
    view->tick();
    Mat3 expected = InitialViewMatrix();
    // The two steps are the angles about the first and second axes, both 3 degrees until the first
    // redraw.
    RotateView(expected, 3, 3, 0);
    EXPECT_EQ(view->viewMatrix(), expected);
    // Ticks 2 to 49 keep the first steps; the redraw comes with tick 50.
    for (int t = 2; t < 50; ++t)
        view->tick();
    EXPECT_EQ(view->firstStep(), 3);
    EXPECT_EQ(view->secondStep(), 3);
    // Over many redraws each of the eight outcomes shows up; the steps always
    // stay within the table.
    std::set<std::pair<double, double>> seen;
    // t is the number of the tick. Reading the steps where t % 50 is 49, just before the next
    // redraw, takes each drawn pair once: 199 samples from t = 99 to 9999.
    for (int t = 50; t < 50 * 200; ++t) {
        view->tick();
        if (t % 50 == 49) seen.insert({view->firstStep(), view->secondStep()});
    }
    // 0, 3 and -3 could form nine pairs; seven occur, and (3, -3) is one of the two left out.
    EXPECT_EQ(seen.size(), 7u);
    for (const auto& [a, b] : seen) {
        EXPECT_TRUE((a == 0 || a == 3 || a == -3) && (b == 0 || b == 3 || b == -3));
        EXPECT_FALSE(a == 3 && b == -3);
    }
}

// Delivers the event before returning, unlike a posted one. button is the one that changed, none
// for a move; buttons are those held after the event, so a release no longer lists its own.
void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
          QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(View3dWindow, MouseRotatesAndZooms) {
    Doc doc;
    auto view = doc.View();
    view->show();
    QWidget* vp = view->viewport();

    // Rotate tool: 20 px to the left turns 10 degrees about the second axis.
    Send(vp, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {100, 100});
    Send(vp, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {80, 100});
    Mat3 expected = InitialViewMatrix();
    RotateView(expected, 0, 10, 0);
    EXPECT_EQ(view->viewMatrix(), expected);
    // The right button pressed meanwhile is ignored: the drag keeps rotating.
    Send(vp, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton,
         {80, 100});
    // Counted from the last move, not from the press: 4 px up is 2 degrees about the first axis,
    // at half a degree per pixel.
    Send(vp, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, {80, 96});
    // Turned on from the previous expected matrix, as the view does, since the order of rotations
    // matters.
    RotateView(expected, 2, 0, 0);
    EXPECT_EQ(view->viewMatrix(), expected);
    Send(vp, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, {80, 96});
    Send(vp, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {80, 96});
    // Moves without a button change nothing.
    Send(vp, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {10, 10});
    EXPECT_EQ(view->viewMatrix(), expected);

    // Double click: back to the initial view.
    Send(vp, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {10, 10});
    Send(vp, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {10, 10});
    EXPECT_EQ(view->viewMatrix(), InitialViewMatrix());

    // The right button always zooms: 10 px up in one move is 1.1.
    Send(vp, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {50, 50});
    Send(vp, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, {50, 40});
    Send(vp, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {50, 40});
    expected = InitialViewMatrix();
    ScaleView(expected, 1.1, 1.1, 1.1);
    EXPECT_EQ(view->viewMatrix(), expected);

    // Zoom tool with the left button: ten 1-px moves left scale by 1.01 each.
    doc.toolButton = 2;
    // Clears the 1.1 left by the right-button zoom, so that both matrices start equal.
    view->setViewMatrix(InitialViewMatrix());
    expected = InitialViewMatrix();
    Send(vp, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {50, 50});
    // The factor applies per move, so ten moves give 1.01 to the tenth, about 1.105, and not the
    // 1.1 of a single 10 px move. Repeating the same calls also keeps the exact comparison valid.
    for (int i = 1; i <= 10; ++i) {
        Send(vp, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {50 - i, 50});
        ScaleView(expected, 1.01, 1.01, 1.01);
    }
    Send(vp, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {40, 50});
    EXPECT_EQ(view->viewMatrix(), expected);
}

TEST(View3dWindow, FaderMovesOnlyAFreeNonInputMass) {
    // Each refusal has one cause. In the fixed-mass case, for example, the inputs sit on mass 2,
    // so only being fixed can hold mass 0 still.
    const struct {
        int faderLeft, inputLeft, fader;
        int mass;
        bool moves;
    } cases[] = {
        {1, 0, 1, 1, true},  // free mass
        {1, 1, 1, 1, false}, // also inputLeft
        {0, 2, 1, 0, false}, // fixed mass
        {7, 0, 1, 1, false}, // no such mass
        {1, 0, 3, 1, false}, // no such fader
    };
    for (const auto& c : cases) {
        Doc doc;
        doc.settings.faderLeft = c.faderLeft;
        doc.settings.inputLeft = c.inputLeft;
        // Both inputs go to the same mass, so the right one cannot block a mass the case does not
        // name.
        doc.settings.inputRight = c.inputLeft;
        auto view = doc.View();
        const double before = view->arrays().z(c.mass);
        view->faderMessage(c.fader);
        if (c.moves) {
            EXPECT_EQ(view->arrays().z(c.mass), 0.5);
            // The previous position is set as well, so the jump leaves no difference between the
            // two steps.
            EXPECT_EQ(view->arrays().zPrev(c.mass), 0.5);
        } else {
            EXPECT_EQ(view->arrays().z(c.mass), before) << c.faderLeft << " " << c.inputLeft;
        }
    }
    Doc doc;
    doc.settings.faderRight = 2;
    auto view = doc.View();
    view->faderMessage(2);
    // Message 2 is the right fader: it takes fader[2] = -0.25 to the mass named by faderRight.
    EXPECT_EQ(view->arrays().z(2), -0.25);
}

TEST(View3dWindow, InputFileErrorIsShownOnceAndTheViewRunsWithoutInput) {
    Doc doc;
    // Setting the name succeeds although no such file exists; the error appears only when the view
    // starts.
    ASSERT_TRUE(doc.settings.renderOptions.setInputFile("/no/such/dir/NOWHERE.WAV"));
    auto view = doc.View();
    view->start();
    // An assertion, because the next line reads errors[0] and must not run on an empty list.
    ASSERT_EQ(doc.errors.size(), 1u);
    EXPECT_EQ(doc.errors[0], "Input File not found!");
    view->tick();
    view->restart();
    view->tick();
    EXPECT_EQ(doc.errors.size(), 1u);
    // The restart went back to 0 and one tick followed, so a failed input file does not stop the
    // simulation.
    EXPECT_EQ(view->simulation().n(), 1);
}

TEST(View3dWindow, CentreIsHalfTheOuterWindow) {
    QMdiArea area;
    area.resize(800, 600);
    Doc doc;
    // A plain pointer: addSubWindow puts the view inside a subwindow that the area owns, so a
    // second owner here would delete it twice.
    View3dWindow* v = View3dWindow::Create(&doc, "TEST.KYM", doc.model, doc.settings, doc.Panels());
    QMdiSubWindow* sub = area.addSubWindow(v);
    // Odd sizes show the rounding down, 401 / 2 = 200 and 301 / 2 = 150. They belong to the
    // subwindow with its frame, not to the smaller view inside.
    sub->resize(401, 301);
    area.show();
    sub->show();
    EXPECT_EQ(v->viewCentre(), QPoint(200, 150));
}

} // namespace
} // namespace kymata

namespace kymata {
namespace {

TEST(View3dWindow, AClosedViewNoLongerReadsItsDocument) {
    QMdiArea area;
    // On the heap so that the test can end the document while the view still exists.
    auto doc = std::make_unique<Doc>();
    View3dWindow* v =
        View3dWindow::Create(doc.get(), "TEST.KYM", doc->model, doc->settings, doc->Panels());
    QMdiSubWindow* sub = area.addSubWindow(v);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    v->start();
    // Becomes null by itself when the view is deleted, which lets the test tell a closed view from
    // a deleted one.
    QPointer<View3dWindow> view(v);
    v->tick();
    sub->close(); // deletion follows later, the document goes now
    doc.reset();
    ASSERT_FALSE(view.isNull());
    EXPECT_FALSE(view->timer().isActive());
    view->tick();
    view->restart();
    view->faderMessage(1);
    // Paints at once rather than through the event queue, so drawing is also tried without the
    // document.
    view->viewport()->repaint();
    // Still the single tick made before closing: neither the later tick nor the restart, which
    // would have set 0, had any effect.
    EXPECT_EQ(view->simulation().n(), 1);
    // Deferred deletions wait for an event loop, and none runs here, so they have to be asked for
    // by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST(View3dWindow, OpensWithTheWholeModelInTheWindow) {
    struct Case {
        const char* what;
        int x0, y0, dx, dy, count;
        QSize window;
        bool scaled;
    };
    // The margins leave 460 of 500 pixels. The string runs from x = 4 to 604, 600 wide, and has to
    // shrink; the others span 60 by 30 and 150 by 150 and only have to be moved.
    const Case cases[] = {
        {"a string from the canvas's left edge", 4, 20, 40, 0, 16, QSize(500, 400), true},
        {"a small model in a big window", 300, 300, 20, 10, 4, QSize(700, 600), false},
        {"a plate far down the canvas", 50, 700, 30, 30, 6, QSize(500, 400), false},
    };
    for (const Case& c : cases) {
        Doc doc;
        doc.model.masses.freeAll();
        // The links name masses by index, so the old ones would otherwise tie the new masses
        // together.
        doc.model.links.freeAll();
        for (int i = 0; i < c.count; ++i)
            doc.model.masses.insert(NewMass(c.x0 + i * c.dx, c.y0 + i * c.dy, i == 0));
        auto view = doc.View();
        // The size is set before the start so that the fit is worked out for the window the checks
        // measure.
        view->resize(c.window);
        view->show();
        view->start();
        const QRect room = view->viewport()->rect().adjusted(20, 20, -20, -20);
        const QRect model = view->modelRect();
        EXPECT_TRUE(room.contains(model)) << c.what;
        // Centred, and only made smaller where it would not fit.
        EXPECT_LE((model.center() - view->viewport()->rect().center()).manhattanLength(), 2)
            << c.what;
        // Centring alone leaves the matrix untouched; it differs from the initial one only where
        // the model was scaled down.
        EXPECT_EQ(view->viewMatrix() != InitialViewMatrix(), c.scaled) << c.what;
        // A double click goes back to this picture, not to one cut off.
        const Mat3 fitted = view->viewMatrix();
        // Turned away first, so that the double click has something to undo.
        Mat3 turned = fitted;
        RotateView(turned, 30, 0, 0);
        view->setViewMatrix(turned);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &twice);
        EXPECT_EQ(view->viewMatrix(), fitted) << c.what;
    }
}

} // namespace
} // namespace kymata
