// SPDX-License-Identifier: GPL-3.0-or-later
// The floating panels never hide the start of a drawing: documents open to
// their right; a panel the user drags away stays where it was put, also
// after Tile and at the next start.
#include "tests/gui/shell/shell_fixture.h"

#include "core/model/model_file.h"
#include "gui/app/app_settings.h"
#include "gui/editor/floating_panel.h"

#include <QMouseEvent>
#include <QTest>

namespace kymata {
namespace {

using namespace testing;

QRect InArea(QWidget* w, QWidget* area) {
    return QRect(w->mapTo(area, QPoint(0, 0)), w->size());
}

TEST_F(ShellTest, DocumentsOpenBesideThePanelsWhereTheAreaIsWideEnough) {
    frame->resize(1200, 800);
    frame->show();
    settle();
    QWidget* area = frame->mdiArea()->viewport();
    for (int i = 0; i < 3; ++i) {
        EditorWindow* doc = frame->newDocument();
        settle();
        const QRect canvas = InArea(doc->viewport(), area);
        for (QWidget* panel : {frame->toolPalette(), frame->faderPanel()})
            EXPECT_FALSE(canvas.intersects(panel->geometry()))
                << i << ": canvas " << canvas.x() << "," << canvas.y() << " panel right "
                << panel->geometry().right();
        EXPECT_LE(InArea(doc->viewport(), area).right(), area->width()) << i;
    }
    // Where the panels would leave too little room, windows start at the corner.
    ASSERT_TRUE(frame->closeAllChildren());
    frame->resize(520, 500);
    settle();
    EditorWindow* narrow = frame->newDocument();
    EXPECT_LT(narrow->parentWidget()->x(), frame->toolPalette()->geometry().right());
}

void DragCaption(QWidget* panel, QPoint by) {
    const QPoint grip(20, FloatingPanel::kCaptionHeight / 2);
    QMouseEvent press(QEvent::MouseButtonPress, grip, panel->mapToGlobal(grip), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
    const QPoint to = grip + by;
    QMouseEvent move(QEvent::MouseMove, to, panel->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, panel->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &release);
}

TEST_F(ShellTest, ADraggedPanelKeepsItsPlaceThroughTileAndTheNextStart) {
    AppSettings::UseFile(path("settings.ini"));
    frame->resize(1200, 800);
    frame->show();
    settle();
    QWidget* palette = frame->toolPalette();
    EXPECT_EQ(palette->pos(), QPoint(10, 90));
    DragCaption(palette, QPoint(900, 300));
    const QPoint moved(910, 390);
    EXPECT_EQ(palette->pos(), moved);
    frame->dispatchCommand(24336); // Tile
    EXPECT_EQ(palette->pos(), moved);
    EXPECT_EQ(frame->faderPanel()->pos(), QPoint(70, 90)); // not moved, still at home
    frame->dispatchCommand(902);
    frame->dispatchCommand(901); // Toolbox Hide, Show
    EXPECT_EQ(palette->pos(), moved);

    frame.reset();
    frame = std::make_unique<MainWindow>();
    frame->resize(1200, 800);
    frame->show();
    settle();
    EXPECT_EQ(frame->toolPalette()->pos(), moved);
    // A remembered place outside a smaller area is pulled back into reach.
    frame->resize(500, 400);
    settle();
    frame->dispatchCommand(901);
    EXPECT_LE(frame->toolPalette()->x(), frame->mdiArea()->width() - 20);
    AppSettings::UseFile({});
}

} // namespace
} // namespace kymata
