// SPDX-License-Identifier: GPL-3.0-or-later
// The 3D view inside the program: opened by an editor's 810, served the frame's
// commands while active, closed with its document.
#include "core/engine/simulation.h"
#include "gui/app/app_state.h"
#include "gui/app/main_window.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/fader.h"
#include "gui/editor/fader_panel.h"
#include "gui/editor/tool_palette.h"
#include "gui/view3d/view3d_window.h"
#include "tests/support/frame_test.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

namespace kymata {
namespace {

class ViewInFrame : public testing::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        defaultAnswer = QMessageBox::No; // never save on close
        makeFrame().resize(900, 700);
        frame->show();
    }

    EditorWindow* NewDocument() {
        EditorWindow* doc = frame->newDocument();
        doc->model().masses.insert(NewMass(100, 100, true));
        doc->model().masses.insert(NewMass(200, 100, false));
        doc->model().links.insert(NewLink(0, 1, DefaultCurve()));
        doc->model().masses[1].z0 = 1.0;
        doc->settings().outputLeft = 1;
        return doc;
    }
    View3dWindow* ActiveView() const {
        return qobject_cast<View3dWindow*>(frame->activeChildWidget());
    }
    void Activate(QWidget* w) {
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    }
    QList<View3dWindow*> Views() const {
        QList<View3dWindow*> views;
        for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
            if (auto* v = qobject_cast<View3dWindow*>(sub->widget())) views.append(v);
        return views;
    }
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    bool Enabled(int command) const { return frame->action(command)->isEnabled(); }
    bool Checked(int command) const { return frame->action(command)->isChecked(); }
};

TEST_F(ViewInFrame, CtrlSpaceOpensARunningViewThatTakesTheViewCommands) {
    EditorWindow* doc = NewDocument();
    Activate(doc);
    frame->dispatchCommand(810);
    View3dWindow* view = ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "3D-View from: Untitled");
    EXPECT_EQ(view->document(), doc);
    EXPECT_TRUE(view->timer().isActive());
    EXPECT_EQ(view->timer().interval(), 100);

    // Active view: document commands grey, the 3D group live with its checks.
    for (int c : {103, 104, 24320, 136, 701, 806, 904, 3000, 3001})
        EXPECT_FALSE(Enabled(c)) << c;
    for (int c : {908, 909, 910, 911, 810})
        EXPECT_TRUE(Enabled(c)) << c;
    EXPECT_FALSE(Checked(908));
    EXPECT_TRUE(Checked(909));

    frame->dispatchCommand(908); // F5
    frame->dispatchCommand(910); // F7
    EXPECT_TRUE(view->animate());
    EXPECT_TRUE(view->showData());
    EXPECT_TRUE(Checked(908));
    EXPECT_TRUE(Checked(910));
    EXPECT_TRUE(Checked(911)); // Auto Z-Zoom is on from the start

    // 810 in the view restarts it instead of opening another.
    view->tick();
    view->tick();
    frame->dispatchCommand(810);
    EXPECT_EQ(view->simulation().n(), 0);
    EXPECT_EQ(Views().size(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewInFrame, PaletteToolsRestartButtonAndFadersReachTheActiveView) {
    EditorWindow* doc = NewDocument();
    doc->settings().faderLeft = 1;
    doc->settings().renderOptions.viewRate = 0.001; // no tick of its own during the test
    Activate(doc);
    auto* palette = qobject_cast<ToolPalette*>(frame->toolPalette());
    ASSERT_NE(palette, nullptr);
    palette->selectTool(3); // an editor tool
    frame->dispatchCommand(810);
    View3dWindow* view = ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(palette->isPressed(15)); // released once the view stands
    EXPECT_EQ(palette->mode(), ToolPalette::k3dMode);
    EXPECT_TRUE(palette->isPressed(1)); // the rotate tool

    QWidget* vp = view->viewport();
    auto send = [vp](QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons bs, QPoint at) {
        QMouseEvent e(type, QPointF(at), QPointF(vp->mapToGlobal(at)), b, bs, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    auto drag = [&](QPoint from, QPoint to) {
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    };
    drag({100, 100}, {80, 100});
    Mat3 expected = InitialViewMatrix();
    RotateView(expected, 0, 10, 0);
    EXPECT_EQ(view->viewMatrix(), expected);

    palette->clickAt(30); // the zoom tool
    drag({100, 100}, {100, 90});
    ScaleView(expected, 1.1, 1.1, 1.1);
    EXPECT_EQ(view->viewMatrix(), expected);

    // The restart button sends 810 to the view.
    view->tick();
    palette->clickAt(50);
    QCoreApplication::processEvents(); // the palette posts its command
    EXPECT_EQ(view->simulation().n(), 0);
    EXPECT_EQ(Views().size(), 1);

    // Fader 1 at the top puts the fader mass at 1 m, at rest.
    qobject_cast<FaderPanel*>(frame->faderPanel())->fader(1)->setPosition(0);
    EXPECT_EQ(view->arrays().z(1), 1.0);
    EXPECT_EQ(view->arrays().zPrev(1), 1.0);
    EXPECT_EQ(doc->model().masses[1].z0, 1.0); // the document is left alone
    EXPECT_FALSE(doc->isModified());

    // Back in the editor the palette returns to its editor mode.
    Activate(doc);
    EXPECT_EQ(frame->activeChildWidget(), doc);
    EXPECT_EQ(palette->mode(), ToolPalette::kEditorMode);
}

TEST_F(ViewInFrame, ClosingADocumentClosesItsViewsOnly) {
    EditorWindow* a = NewDocument();
    EditorWindow* b = NewDocument(); // also "Untitled": same title, other document
    for (EditorWindow* doc : {a, a, b}) {
        Activate(doc);
        frame->dispatchCommand(810);
    }
    QList<View3dWindow*> views = Views();
    ASSERT_EQ(views.size(), 3);
    views[0]->tick();
    EXPECT_NE(views[0]->simulation().n(), views[1]->simulation().n()); // own runs

    qobject_cast<QMdiSubWindow*>(a->parentWidget())->close();
    Settle();
    views = Views();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views[0]->document(), b);

    // Close all while the view is active: nothing is left for the 3D
    // commands either.
    Activate(views[0]);
    ASSERT_TRUE(Enabled(908));
    frame->dispatchCommand(24338);
    Settle();
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    for (int c : {908, 909, 910, 911, 810, 103})
        EXPECT_FALSE(Enabled(c)) << c;
}

// Closing a view (Ctrl+F4 or its close button) gives the keys back to the
// document it shows, not to whichever document was opened first, so that
// Return plays the model just watched.
TEST_F(ViewInFrame, ClosingAViewActivatesItsDocument) {
    EditorWindow* a = NewDocument();
    EditorWindow* b = NewDocument();
    for (bool byKey : {true, false}) {
        Activate(b);
        frame->dispatchCommand(810);
        View3dWindow* view = ActiveView();
        ASSERT_NE(view, nullptr);
        if (byKey)
            frame->mdiArea()->closeActiveSubWindow();
        else
            qobject_cast<QMdiSubWindow*>(view->parentWidget())->close();
        Settle();
        EXPECT_TRUE(Views().isEmpty());
        EXPECT_EQ(frame->activeChildWidget(), b) << byKey;
    }
    // A view closed while another document is in front leaves that one there.
    Activate(b);
    frame->dispatchCommand(810);
    View3dWindow* view = ActiveView();
    ASSERT_NE(view, nullptr);
    Activate(a);
    qobject_cast<QMdiSubWindow*>(view->parentWidget())->close();
    Settle();
    EXPECT_EQ(frame->activeChildWidget(), a);
}

TEST_F(ViewInFrame, SaveAsClosesTheViewsOfTheOldName) {
    EditorWindow* doc = NewDocument();
    Activate(doc);
    frame->dispatchCommand(810);
    ASSERT_EQ(Views().size(), 1);
    Activate(doc);
    dialogAnswers.push_back(path("Renamed.kym"));
    frame->dispatchCommand(104);
    Settle();
    EXPECT_TRUE(Views().isEmpty());
    EXPECT_EQ(doc->fileName(), path("Renamed.kym"));
}

} // namespace
} // namespace kymata
