// SPDX-License-Identifier: GPL-3.0-or-later
// The frame: its menus and keys, the command routing, the menu groups, the
// panels' home positions, the DSP reset after start and the help topics.
#include "tests/gui/shell/shell_fixture.h"

#include "gui/app/help_window.h"
#include "gui/app/message_box.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace kymata {
namespace {

using namespace testing;

// Checks the main window from the outside. Tests send command numbers through menu actions, key
// presses or dispatchCommand, then look at the windows, action states and dialogs that result. The
// number ties the parts together: the menu table, the key table and DocumentGroup name the same
// command by it. Calls that open a modal box return only after it closes, so the code that
// inspects and answers the box is queued on a zero timer beforehand. The tests also share state
// outside the frame, such as App(), the message box handler and the application palette, so
// handlers they replace are put back.
struct Item {
    int command; // 0 = separator
    // Null means that only the number is compared, as for 202. For a separator the text is never
    // read.
    const char* text;
};
struct Popup {
    const char* title;
    std::vector<Item> items;
};

// The order matters: menus and items are compared by index with the menu bar, and the test of the
// Window menu relies on that menu being at index 5. The part of a text after the tab is the
// shortcut shown at the right of the item, so a changed key has to be changed here too.
const std::vector<Popup> kExpectedMenus = {
    {"&File",
     {{24339, "&New\tCtrl+N"},
      {102, "&Open...\tCtrl+O"},
      {103, "&Save\tCtrl+S"},
      {104, "Save &As..."},
      {107, "&Export as Faust..."},
      {0, ""},
      {801, "DSP Rese&t (Orion)"},
      {803, "AD/&DA (Vesta)..."},
      {0, ""},
      {105, "&Print"},
      {106, "P&rinter setup..."},
      {0, ""},
      {24340, "E&xit\tAlt+F4"}}},
    {"&Edit",
     {{3000, "&Undo\tCtrl+Z"},
      {3001, "&Redo"},
      {0, ""},
      {24320, "Cu&t\tCtrl+X"},
      {24321, "&Copy\tCtrl+C"},
      {24322, "&Paste\tCtrl+V"},
      {24323, "C&lear\tDel"},
      {0, ""},
      {136, "Select &all\tCtrl+A"},
      {138, "Select all &Masses\tCtrl+M"},
      {137, "Select all Lin&ks\tCtrl+L"},
      {139, "Select all Te&xt\tCtrl+T"},
      {0, ""},
      {150, "Edit default &Graph...\tCtrl+B"}}},
    {"&Tools",
     {{704, "Make &Line"},
      {702, "Make &Rectangle"},
      {0, ""},
      {703, "&String"},
      {705, "&Plate"},
      {701, "&Cube"},
      {0, ""},
      {706, "Random &Mass..."},
      {0, ""},
      {904, "&Info...\tCtrl+I"}}},
    {"&Render",
     {{802, "&Render on DSP\tSpace"},
      {806, "Render to R&AM\tReturn"},
      {805, "Render to &Disk"},
      {0, ""},
      {810, "Render 3D-&View\tCtrl+Space"},
      {811, "&Instrument...\tCtrl+K"},
      {0, ""},
      {804, "&Options... \tCtrl+R"}}},
    {"&View",
     {{901, "&Toolbox Show"},
      {902, "Toolbox &Hide"},
      {905, "&Accelerators Show"},
      {906, "Accelerators Hi&de"},
      {0, ""},
      {903, "Snap to &Grid\tCtrl+G"},
      {907, "Show f0\tCtrl+F"},
      {0, ""},
      {908, "3D Animat&e\tF5"},
      {909, "3D Sho&w Masses\tF6"},
      {910, "3D Show Da&ta\tF7"},
      {911, "3D Auto Z-Zoom\tF8"}}},
    {"&Window",
     {{24337, "&Cascade"}, {24336, "&Tile"}, {24335, "&Arrange icons"}, {24338, "Close &all"}}},
    {"&Help",
     {{2001, "&Using Help..."},
      {0, ""},
      {2002, "&Contents...\tF1"},
      {2008, "&Sculpture Gallerie..."},
      {2010, "&DSP-System..."},
      {0, ""},
      {2004, "&Inhalt (deutsche Hilfe)...\tCtrl+F1"},
      {2009, "Skulpturen &Galerie..."},
      {2011, "DSP-S&ystem..."},
      {0, ""},
      {202, nullptr}}},
};

TEST_F(ShellTest, MenusHaveEveryItemInOrderWithItsNumber) {
    frame->show();
    const QList<QAction*> bar = frame->menuBar()->actions();
    // An assertion that ends the test, because the loop below uses the table's index on the bar as
    // well.
    ASSERT_EQ(bar.size(), static_cast<qsizetype>(kExpectedMenus.size()));
    for (std::size_t m = 0; m < kExpectedMenus.size(); ++m) {
        SCOPED_TRACE(kExpectedMenus[m].title);
        EXPECT_EQ(bar[m]->text(), QString::fromUtf8(kExpectedMenus[m].title));
        const QList<QAction*> items = bar[m]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(kExpectedMenus[m].items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& want = kExpectedMenus[m].items[i];
            // A separator carries neither number nor text worth comparing, so the loop goes on to
            // the next item.
            if (want.command == 0) {
                EXPECT_TRUE(items[i]->isSeparator()) << "item " << i;
                continue;
            }
            EXPECT_EQ(items[i]->data().toInt(), want.command) << "item " << i;
            if (want.text) {
                EXPECT_EQ(items[i]->text(), QString::fromUtf8(want.text));
            }
        }
    }
    // Grid snapping and the f0 display start switched on, before any document exists.
    EXPECT_TRUE(frame->action(903)->isChecked());
    EXPECT_TRUE(frame->action(907)->isChecked());
    EXPECT_TRUE(frame->windowTitle().startsWith("Kymata V2.0 - "));
}

TEST_F(ShellTest, EveryMenuItemReachesTheActiveChildWithItsNumber) {
    auto* child = new RecordingChild;
    frame->addChild(child);
    // A disabled action ignores trigger(), so everything has to be enabled first or its number
    // would be missing from the child's list. Undo and Redo are switched on singly, as the two
    // group calls are not relied on for them.
    frame->setDocumentGroupEnabled(true);
    frame->set3dGroupEnabled(true);
    frame->setCommandEnabled(3000, true);
    frame->setCommandEnabled(3001, true);
    std::vector<int> expected;
    for (const Popup& popup : kExpectedMenus)
        for (const Item& item : popup.items)
            if (item.command) expected.push_back(item.command);
    for (int number : expected)
        frame->action(number)->trigger();
    // Comparing the whole list checks the order too, and that no command arrives twice or is
    // dropped on the way.
    EXPECT_EQ(child->commands, expected);
}

struct KeyCase {
    QKeyCombination key;
    int command;
};

// Joins the frame fixture to a table of keys, so each key runs as a test of its own with a new
// frame and a new child.
class KeyTest : public ShellTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, KeySendsItsCommand) {
    auto* child = new RecordingChild;
    frame->addChild(child);
    frame->setDocumentGroupEnabled(true);
    frame->set3dGroupEnabled(true);
    // Needed for the Ctrl+Z case. Redo stays as it is, since no key in the table below sends 3001.
    frame->setCommandEnabled(3000, true);
    frame->show();
    frame->activateWindow();
    // Keys reach a window's shortcuts only while it is active, and activation is answered by the
    // window system later, so the test waits for it before it sends the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    child->setFocus();
    const KeyCase c = GetParam();
    QTest::keyClick(child, c.key.key(), c.key.keyboardModifiers());
    // Exactly one command: a key handled both as a menu shortcut and as a plain key press would
    // show up here as two. It also guards the index in the next line.
    ASSERT_EQ(child->commands.size(), 1u) << QKeySequence(c.key).toString().toStdString();
    EXPECT_EQ(child->commands[0], c.command) << QKeySequence(c.key).toString().toStdString();
}

constexpr auto kCtrl = Qt::ControlModifier;

// Two entries go beyond the menu texts: Tab is a second key for 904 beside Ctrl+I, and
// Alt+Backspace sends 24325, which no menu item carries. A key added to the program needs a line
// here.
INSTANTIATE_TEST_SUITE_P(
    Tasten, KeyTest,
    ::testing::Values(
        KeyCase{kCtrl | Qt::Key_N, 24339}, KeyCase{kCtrl | Qt::Key_O, 102},
        KeyCase{kCtrl | Qt::Key_S, 103}, KeyCase{kCtrl | Qt::Key_Z, 3000},
        KeyCase{kCtrl | Qt::Key_X, 24320}, KeyCase{kCtrl | Qt::Key_C, 24321},
        KeyCase{kCtrl | Qt::Key_V, 24322}, KeyCase{QKeyCombination(Qt::Key_Delete), 24323},
        KeyCase{Qt::AltModifier | Qt::Key_Backspace, 24325}, KeyCase{kCtrl | Qt::Key_A, 136},
        KeyCase{kCtrl | Qt::Key_M, 138}, KeyCase{kCtrl | Qt::Key_L, 137},
        KeyCase{kCtrl | Qt::Key_T, 139}, KeyCase{kCtrl | Qt::Key_B, 150},
        KeyCase{kCtrl | Qt::Key_I, 904}, KeyCase{QKeyCombination(Qt::Key_Tab), 904},
        KeyCase{QKeyCombination(Qt::Key_Space), 802}, KeyCase{QKeyCombination(Qt::Key_Return), 806},
        KeyCase{kCtrl | Qt::Key_Space, 810}, KeyCase{kCtrl | Qt::Key_K, 811},
        KeyCase{kCtrl | Qt::Key_R, 804}, KeyCase{kCtrl | Qt::Key_G, 903},
        KeyCase{kCtrl | Qt::Key_F, 907}, KeyCase{QKeyCombination(Qt::Key_F5), 908},
        KeyCase{QKeyCombination(Qt::Key_F6), 909}, KeyCase{QKeyCombination(Qt::Key_F7), 910},
        KeyCase{QKeyCombination(Qt::Key_F8), 911}, KeyCase{QKeyCombination(Qt::Key_F1), 2002},
        KeyCase{kCtrl | Qt::Key_F1, 2004}));

// The child is asked first and records the number even though it declines; the frame then carries
// out New itself.
TEST_F(ShellTest, CommandTheChildDeclinesGoesToTheFrame) {
    auto* child = new RecordingChild(false);
    frame->addChild(child);
    frame->dispatchCommand(24339); // New
    EXPECT_EQ(child->commands, std::vector<int>{24339});
    // The two windows are the recording child and the new document. Only the document counts as an
    // open editor, hence the 1 below.
    EXPECT_EQ(windows().size(), 2);
    EXPECT_EQ(App().openEditorCount, 1);
}

TEST_F(ShellTest, UnknownAndLaterCommandsDoNothing) {
    // First round, with no window open: 0 is the table's mark for a separator, others belong to no
    // menu item, and the rest are real commands that find no document to work on.
    for (int number : {0, 1, 99999, 701, 806, 908, 3000})
        frame->dispatchCommand(number);
    frame->newDocument();
    // 810 is left out: it opens a 3D view of the document; 150, 803 and 804
    // open their dialogs, 706 asks for a number. Without masses nothing renders.
    for (int number : {701,   702,   703,   704,   705,   802, 805, 806, 3000, 3001,
                       24320, 24321, 24322, 24323, 24325, 136, 137, 138, 139,  908})
        frame->dispatchCommand(number);
    // The one window is the document made between the two rounds, so no command in either round
    // opened another or put up a message.
    EXPECT_EQ(windows().size(), 1);
    EXPECT_TRUE(boxes.empty());
}

// The commands that are grey until an editor is open. 802 and 803 belong here but need a DSP as
// well. Undo, Redo and 908 to 911 are left out because an open document alone does not enable
// them.
std::vector<int> DocumentGroup() {
    return {103, 104, 105, 106, 24320, 24321, 24322, 24323, 136, 137, 138, 139, 150, 701, 702,
            703, 704, 705, 706, 802,   803,   804,   805,   806, 810, 811, 903, 904, 907};
}

TEST_F(ShellTest, MenuGroupsFollowTheOpenEditors) {
    auto enabled = [this](int n) { return frame->action(n)->isEnabled(); };
    for (int n : DocumentGroup())
        EXPECT_FALSE(enabled(n)) << n;
    for (int n : {908, 909, 910, 911, 3000, 3001})
        EXPECT_FALSE(enabled(n)) << n;
    // These work without a document: New, Open, the DSP reset, Exit, the panel commands and help.
    for (int n : {24339, 102, 801, 24340, 901, 902, 905, 906, 2002, 202})
        EXPECT_TRUE(enabled(n)) << n;

    frame->show();
    EditorWindow* first = frame->newDocument();
    EditorWindow* second = frame->newDocument();
    settle();
    EXPECT_EQ(App().openEditorCount, 2);
    // With no DSP program loaded, the two DSP commands stay greyed.
    for (int n : DocumentGroup())
        EXPECT_EQ(enabled(n), n != 802 && n != 803) << n;
    // A document that has just been made has nothing to undo or redo, and the 3D items need more
    // than an open editor.
    for (int n : {908, 909, 910, 911, 3000, 3001})
        EXPECT_FALSE(enabled(n)) << n;

    // The parent is the MDI subwindow, which owns the editor, so deleting it destroys both without
    // going through close(). One editor is left, and the group has to stay enabled until that one
    // goes too.
    delete second->parentWidget();
    EXPECT_TRUE(enabled(103));
    delete first->parentWidget();
    EXPECT_EQ(App().openEditorCount, 0);
    for (int n : DocumentGroup())
        EXPECT_FALSE(enabled(n)) << n;
}

TEST_F(ShellTest, ActiveDocumentKeepsItsStatesWhenAnotherCloses) {
    // No DSP: 802 and 803 stay grey. The document left active after another
    // one closed keeps its Undo, as after any activation.
    frame->show();
    EditorWindow* kept = frame->newDocument();
    settle();
    kept->toggleSnapToGrid();
    // Two ways for a document to go: closed as by its close box, or deleted outright. Both have to
    // leave the menu in the state of the remaining document.
    for (bool closeBox : {true, false}) {
        EditorWindow* other = frame->newDocument();
        settle();
        ASSERT_EQ(activeDocument(), other);
        if (closeBox) {
            other->parentWidget()->close();
        } else {
            // Here the kept document is made active first, so the deletion hits a window in the
            // background. In the other case the active window closes, and activation has to pass
            // to the kept one.
            frame->mdiArea()->setActiveSubWindow(
                qobject_cast<QMdiSubWindow*>(kept->parentWidget()));
            delete other->parentWidget();
        }
        settle();
        ASSERT_EQ(activeDocument(), kept) << closeBox;
        EXPECT_TRUE(frame->action(3000)->isEnabled()) << closeBox;
        EXPECT_FALSE(frame->action(3001)->isEnabled()) << closeBox;
        EXPECT_FALSE(frame->action(802)->isEnabled()) << closeBox;
        EXPECT_FALSE(frame->action(803)->isEnabled()) << closeBox;
        EXPECT_TRUE(frame->action(103)->isEnabled()) << closeBox;
    }
}

// Tile and Cascade place every window of the area (documents and the windows
// that are no document, as the Instrument and Sound windows) beside the
// panels, which then cover no window's title or controls.
// A message box opens centred on the document it is about, and one without
// an owner on the window the user works in.
TEST_F(ShellTest, AMessageBoxOpensCentredOnItsWindow) {
    // All on the (offscreen) screen, which keeps a box whole.
    frame->setGeometry(0, 0, 760, 560);
    frame->show();
    EditorWindow* doc = frame->newDocument();
    auto* sub = qobject_cast<QMdiSubWindow*>(doc->parentWidget());
    ASSERT_NE(sub, nullptr);
    // The window ends at 380 + 320 = 700 across and 200 + 260 = 460 down, inside the frame's 760
    // by 560. Its centre, near (540, 330) in the area, is far from the frame's at (380, 280), so a
    // box centred on the wrong one misses by much more than the 4 pixels allowed.
    sub->setGeometry(380, 200, 320, 260);
    QApplication::setActiveWindow(frame.get());
    settle();
    // With an empty handler a real box opens, which the test needs in order to measure it. The
    // handler that was set before is returned and goes back in at the end.
    const MessageBoxHandler recorder = SetMessageBoxHandler({});
    for (QWidget* owner : {static_cast<QWidget*>(doc), static_cast<QWidget*>(nullptr)}) {
        QPoint centre;
        // Queued before the box opens, it runs inside the box's own event loop. Closing the box
        // there is what lets ShowMessageBox return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            centre = box->frameGeometry().center();
            box->done(QMessageBox::Ok);
        });
        ShowMessageBox(owner, "Centred?", "Kymata", QMessageBox::Information);
        // Without an owner the frame is expected, since it was made the active window above.
        const QWidget* over = owner ? owner : frame.get();
        const QPoint expected = QRect(over->mapToGlobal(QPoint(0, 0)), over->size()).center();
        // The distance is the sum of the differences across and down, so a box 2 pixels right and
        // 2 down still passes. That leaves room for rounding when sizes are halved.
        EXPECT_LE((centre - expected).manhattanLength(), 4)
            << (owner ? "document" : "no owner") << ": " << centre.x() << "," << centre.y()
            << " instead of " << expected.x() << "," << expected.y();
    }
    SetMessageBoxHandler(recorder);
}

// A dark desktop theme does not half-apply: every window keeps the program's
// own light look.
TEST(LightLook, TheFrameTakesTheLightPaletteWhateverTheTheme) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    // Set for the whole application before the frame is built, because building the frame is what
    // has to replace it. For that reason this test makes its own MainWindow and does not use the
    // fixture.
    QApplication::setPalette(dark);
    MainWindow frame;
    const QPalette now = QApplication::palette();
    // Lightness runs from 0 to 255. The dark palette's 40 and 30 for backgrounds and 220 for text
    // all fall on the wrong side of these limits, while the exact shades of the light look stay
    // free.
    EXPECT_GT(now.color(QPalette::Window).lightness(), 160);
    EXPECT_GT(now.color(QPalette::Base).lightness(), 160);
    EXPECT_LT(now.color(QPalette::WindowText).lightness(), 100);
    EXPECT_LT(now.color(QPalette::Text).lightness(), 100);
}

// The save question's caption names the file whole: the box is wide enough.
TEST_F(ShellTest, AMessageBoxIsAsWideAsItsCaption) {
    frame->setGeometry(0, 0, 760, 560);
    frame->show();
    const QString caption = "/a/rather/long/folder/name/for/a/model/plucked-string.kym has changed";
    const MessageBoxHandler recorder = SetMessageBoxHandler({});
    // Stays 0 if no box is found, so the comparison at the end then fails.
    int width = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        box->done(QMessageBox::Cancel);
    });
    // The text is short and the caption long, so the width found here has to come from the
    // caption.
    ShowMessageBox(frame.get(), "Do you want to save?", caption, QMessageBox::Question,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    SetMessageBoxHandler(recorder);
    // Measured in bold, which is usually the wider form, so the box also suits title bars that
    // draw their caption bold.
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(caption));
}

// Uses the frame's own panels, two documents and one plain window, and checks the places after
// each command by geometry alone.
TEST_F(ShellTest, TileAndCascadePlaceEveryWindowBesideThePanels) {
    frame->resize(1200, 800);
    frame->show();
    settle();
    frame->newDocument();
    frame->newDocument();
    auto* other = new QWidget;
    other->setWindowTitle("Sound - Untitled");
    QMdiSubWindow* sound = frame->addChild(other);
    sound->resize(300, 200);
    // At 300 by 200 from the corner it covers (10, 90) and (70, 90), the places where the next
    // test expects the panels, so it passes only if the commands move this window too and not just
    // the documents.
    sound->move(0, 0);
    for (int command : {24336, 24337}) {
        frame->dispatchCommand(command);
        settle();
        // Subwindow positions count from the viewport's corner, so the area starts at (0, 0).
        // contains() asks for the whole window to lie inside.
        const QRect area(QPoint(0, 0), frame->mdiArea()->viewport()->size());
        const QList<QMdiSubWindow*> all = frame->mdiArea()->subWindowList();
        ASSERT_EQ(all.size(), 3);
        for (QMdiSubWindow* w : all) {
            const std::string name = w->windowTitle().toStdString();
            EXPECT_TRUE(area.contains(w->geometry())) << command << " " << name;
            for (QWidget* panel : {frame->toolPalette(), frame->faderPanel()}) {
                // The overlap check means something only for a panel that is showing.
                ASSERT_TRUE(panel->isVisible());
                EXPECT_FALSE(w->geometry().intersects(panel->geometry())) << command << " " << name;
            }
        }
        // Cascaded windows overlap by design, so this holds for Tile only.
        if (command == 24336) {
            // Tiled: no two windows overlap.
            for (QMdiSubWindow* a : all)
                for (QMdiSubWindow* b : all)
                    if (a != b) EXPECT_FALSE(a->geometry().intersects(b->geometry()));
        }
    }
}

TEST_F(ShellTest, TileAndCascadeShowThePanelsAtHome) {
    // Plain widgets of known size stand for the panels. As children of the MDI area their
    // positions use its coordinates. At home the palette spans 10 + 51 = 61 pixels across, which
    // leaves a gap of 9 before the faders at 70.
    auto* palette = new QWidget(frame->mdiArea());
    palette->resize(51, 340);
    auto* faders = new QWidget(frame->mdiArea());
    faders->resize(84, 190);
    frame->setToolPalette(palette);
    frame->setFaderPanel(faders);
    frame->show();
    for (int n : {24336, 24337}) {
        frame->newDocument();
        // Both panels are hidden and the palette is moved away, so each command has to show them
        // again and also bring them home. This is repeated for each of the two commands.
        frame->dispatchCommand(902);
        frame->dispatchCommand(906);
        palette->move(300, 300);
        EXPECT_FALSE(palette->isVisible());
        frame->dispatchCommand(n);
        EXPECT_TRUE(palette->isVisible()) << n;
        EXPECT_TRUE(faders->isVisible()) << n;
        EXPECT_EQ(palette->pos(), QPoint(10, 90)) << n;
        EXPECT_EQ(faders->pos(), QPoint(70, 90)) << n;
    }
    // Close all leaves the panels; Toolbox Show brings the palette home.
    frame->dispatchCommand(24338);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(palette->isVisible());
    palette->move(5, 5);
    frame->dispatchCommand(901);
    EXPECT_EQ(palette->pos(), QPoint(10, 90));
}

TEST_F(ShellTest, FirstShowResetsTheDspQuietlyAndTheMenuLoudly) {
    std::vector<bool> resets;
    // The handler stands in for the board. It checks that the frame has cleared dspPresent before
    // calling it, then reports the board as found.
    frame->setDspResetHandler([&](MainWindow&, bool quiet) {
        EXPECT_FALSE(App().dspPresent);
        resets.push_back(quiet);
        App().dspPresent = true;
    });
    // Set beforehand, so that the check in the handler can tell a cleared flag from one that was
    // never set.
    App().dspPresent = true;
    frame->show();
    settle();
    EXPECT_EQ(resets, std::vector<bool>{true});
    // Showing the frame a second time must not reset again; only the first show does.
    frame->hide();
    frame->show();
    settle();
    EXPECT_EQ(resets.size(), 1u);
    // The menu command passes quiet as false, unlike the reset after the start.
    frame->dispatchCommand(801);
    EXPECT_EQ(resets, (std::vector<bool>{true, false}));
    EXPECT_TRUE(App().dspPresent);
    EXPECT_EQ(frame->programDirectory(), QDir::currentPath() + '/');
}

TEST_F(ShellTest, DspCommandsFollowTheResetWhileADocumentIsOpen) {
    bool boardAnswers = false;
    // The flag is captured by reference, so changing it between resets changes what the next one
    // finds.
    frame->setDspResetHandler([&](MainWindow&, bool) { App().dspPresent = boardAnswers; });
    frame->show();
    frame->newDocument();
    settle(); // the quiet reset after the first show: no board
    EXPECT_FALSE(frame->action(802)->isEnabled());
    EXPECT_FALSE(frame->action(803)->isEnabled());
    boardAnswers = true;
    frame->dispatchCommand(801);
    // There is no settle() before these checks: the reset has to update both actions before
    // dispatchCommand returns.
    EXPECT_TRUE(frame->action(802)->isEnabled());
    EXPECT_TRUE(frame->action(803)->isEnabled());
    boardAnswers = false;
    frame->dispatchCommand(801);
    EXPECT_FALSE(frame->action(802)->isEnabled());
}

TEST_F(ShellTest, WindowMenuListsTheOpenWindows) {
    frame->show();
    frame->newDocument();
    EditorWindow* second = frame->newDocument();
    settle();
    // Index 5 is the Window menu, as in kExpectedMenus.
    QMenu* menu = frame->menuBar()->actions()[5]->menu();
    // The list of windows is refilled when the menu is about to show. Sending the signal by hand
    // does that without opening a popup.
    emit menu->aboutToShow();
    QList<QAction*> items = menu->actions();
    // Four fixed items, a separator and two windows make 7, so the windows sit at 5 and 6. After
    // one is deleted, 6 remain.
    ASSERT_EQ(items.size(), 7);
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5]->text(), "&1 Untitled");
    EXPECT_FALSE(items[5]->isChecked());
    // The document made last is the active one and carries the check mark. Triggering the other
    // entry has to take the activation away from it.
    EXPECT_TRUE(items[6]->isChecked());
    items[5]->trigger();
    EXPECT_NE(frame->activeChildWidget(), second);
    delete second->parentWidget();
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions().size(), 6);
}

struct HelpCase {
    int command;
    const char* page;
    const char* mustContain;
};

class HelpTest : public ShellTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpTest, OpensThePageOfItsKeyword) {
    const HelpCase c = GetParam();
    frame->dispatchCommand(c.command);
    HelpWindow* help = frame->helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // The address is compared whole, which tells the English and German pages apart even where
    // both must contain the same word, as with DSP.
    EXPECT_EQ(help->currentPage(), QUrl(QString::fromLatin1(c.page)));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QString::fromUtf8(c.mustContain)))
        << help->browser()->toPlainText().left(200).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, HelpTest,
    ::testing::Values(HelpCase{2001, "qrc:/help/en/using_help.html", "help window"},
                      HelpCase{2002, "qrc:/help/en/index.html", "Contents"},
                      HelpCase{2008, "qrc:/help/en/gallery.html", "Sculpture Gallery"},
                      HelpCase{2010, "qrc:/help/en/dsp.html", "DSP"},
                      HelpCase{2004, "qrc:/help/de/index.html", "Inhalt"},
                      HelpCase{2009, "qrc:/help/de/galerie.html", "Skulpturen Galerie"},
                      HelpCase{2011, "qrc:/help/de/dsp.html", "DSP"}));

TEST_F(ShellTest, EveryHelpLinkLeadsToAPage) {
    // A broken link in the compiled-in pages shows an empty window.
    const QStringList books = {":/help/en", ":/help/de"};
    int pages = 0;
    for (const QString& book : books) {
        for (const QString& name : QDir(book).entryList({"*.html"})) {
            QFile file(book + '/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            ++pages;
            // Links with a scheme (the gallery's) are not pages.
            static const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+)[\"#]"));
            // A link to "dsp.html#top" gives dsp.html. A link to a place on the same page, such as
            // "#top", does not match, since at least one character has to come before the mark.
            for (auto it = href.globalMatch(html); it.hasNext();) {
                // Links are relative to their book, and cleanPath resolves steps upwards:
                // ":/help/en/../de/index.html" becomes ":/help/de/index.html".
                const QString target = QDir::cleanPath(book + '/' + it.next().captured(1));
                EXPECT_TRUE(QFile::exists(target))
                    << name.toStdString() << " -> " << target.toStdString();
            }
        }
    }
    // Without this the test would pass with no pages compiled in, as the loops would have nothing
    // to check.
    EXPECT_GE(pages, 10);
}

// The windows and files beyond the original program have pages in both
// books, and the keys pages list the keys added to the original table.
TEST_F(ShellTest, HelpHasPagesForTheNewWindowsAndKeysInBothBooks) {
    for (HelpBook book : {HelpBook::English, HelpBook::German}) {
        for (const char* keyword : {"Instrument", "MIDI", "Sound", "LV2 Plugin", "Export"}) {
            const QUrl page = HelpWindow::PageForKeyword(book, QString::fromLatin1(keyword));
            ASSERT_FALSE(page.isEmpty()) << keyword;
            // The path of a qrc address starts with a slash; with a colon in front it is the name
            // under which QFile finds the resource.
            EXPECT_TRUE(QFile::exists(':' + page.path())) << keyword;
        }
    }
    for (const char* page : {":/help/en/keys.html", ":/help/de/tasten.html"}) {
        QFile file(QString::fromLatin1(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
        const QString text = QString::fromUtf8(file.readAll());
        for (const char* key : {"Ctrl+K", "Ctrl+D", "Ctrl+Shift+Z", "Ctrl+Shift+S", "Escape"})
            EXPECT_TRUE(text.contains(QString::fromLatin1(key))) << page << ": " << key;
    }
}

TEST_F(ShellTest, ClosingTheFrameClosesTheHelpWindow) {
    frame->dispatchCommand(2002);
    // A QPointer turns null when its object is destroyed, so the checks below can tell a window
    // that is closed from one that is gone.
    QPointer<HelpWindow> help = frame->helpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(frame->close());
    // After close() the help window may be hidden or already deleted; both will do. Once the frame
    // itself is destroyed, it has to be gone.
    EXPECT_FALSE(help && help->isVisible());
    frame.reset();
    EXPECT_TRUE(help.isNull());
}

TEST_F(ShellTest, AboutBoxShowsTheProgramLine) {
    QString line;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        // Labels are found by object name. If this one is missing, line stays empty and the
        // comparison at the end fails.
        if (auto* label = box->findChild<QLabel*>("line")) line = label->text();
        auto* icon = box->findChild<QLabel*>("icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        // Ends the modal box, without which dispatchCommand below would not return.
        static_cast<QDialog*>(box)->accept();
    });
    frame->dispatchCommand(202);
    EXPECT_EQ(line, "Physical Modelling Editor / Renderer V2.0");
}

} // namespace
} // namespace kymata
