// SPDX-License-Identifier: GPL-3.0-or-later
// Every palette button, fader control and dialog field says what it does,
// and the two panels carry their names.
#include "gui/dialogs/render_options_dialog.h"
#include "gui/editor/fader.h"
#include "gui/editor/fader_panel.h"
#include "gui/editor/tool_palette.h"
#include "gui/model/dialog_fields.h"
#include "gui/model/link_dialog.h"
#include "gui/model/mass_dialog.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace kymata {
namespace {

// Checks that the controls explain themselves without opening an editor window. The palette's tip
// text is first read straight from its static lookup by mode and position, then once more through
// a real tooltip event, which ties the lookup to the place of the button on screen. The panels and
// dialogs are built directly, and their controls are found by numeric id or by type.
TEST(ToolTips, EveryPaletteButtonNamesItsToolAndItsKey) {
    struct Case {
        int mode, k;
        const char* contains;
    };
    const Case cases[] = {
        {ToolPalette::kEditorMode, 1, "Select"},
        {ToolPalette::kEditorMode, 2, "Mass"},
        {ToolPalette::kEditorMode, 3, "Link"},
        {ToolPalette::kEditorMode, 4, "Ground"},
        {ToolPalette::kEditorMode, 5, "Text"},
        {ToolPalette::kEditorMode, 6, "Out Left"},
        {ToolPalette::kEditorMode, 7, "Out Right"},
        {ToolPalette::kEditorMode, 8, "In Left"},
        {ToolPalette::kEditorMode, 9, "In Right"},
        {ToolPalette::kEditorMode, 10, "Fader Left"},
        {ToolPalette::kEditorMode, 11, "Fader Right"},
        {ToolPalette::kEditorMode, 12, "(Space"},
        {ToolPalette::kEditorMode, 13, "(Ctrl+D)"},
        {ToolPalette::kEditorMode, 14, "(Return)"},
        {ToolPalette::kEditorMode, 15, "(Ctrl+Space)"},
        {ToolPalette::k3dMode, 1, "Rotate"},
        {ToolPalette::k3dMode, 2, "Zoom"},
        {ToolPalette::k3dMode, 3, "(Ctrl+Space)"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ToolPalette::ToolTipOf(c.mode, c.k).contains(c.contains))
            << c.mode << "/" << c.k << ": " << ToolPalette::ToolTipOf(c.mode, c.k).toStdString();
    // One past the last position of each mode, 3 in the 3D mode and 15 in the editor mode, has no
    // tip.
    EXPECT_TRUE(ToolPalette::ToolTipOf(ToolPalette::k3dMode, 4).isEmpty());
    EXPECT_TRUE(ToolPalette::ToolTipOf(ToolPalette::kEditorMode, 16).isEmpty());

    // The tip the mouse gets over a button, by the palette's own click rule.
    QWidget area;
    area.resize(400, 500);
    auto* palette = new ToolPalette(&area);
    area.show();
    // Five pixels below the top edge of button 14, with the caption added because ButtonTop does
    // not count it.
    const int y =
        FloatingPanel::kCaptionHeight + ToolPalette::ButtonTop(ToolPalette::kEditorMode, 14) + 5;
    // The event carries the point in both local and global coordinates. sendEvent delivers it at
    // once, so the tip text can be read on the next line.
    QHelpEvent help(QEvent::ToolTip, QPoint(20, y), palette->mapToGlobal(QPoint(20, y)));
    QApplication::sendEvent(palette, &help);
    EXPECT_EQ(QToolTip::text(), ToolPalette::ToolTipOf(ToolPalette::kEditorMode, 14));
    // The tip belongs to the whole process and would otherwise outlive this test.
    QToolTip::hideText();
}

TEST(ToolTips, PanelsHaveTitlesAndFaderControlsSayWhatTheyDo) {
    QWidget area;
    // Both panels are declared after their parent, so they are destroyed before it and leave its
    // child list in time.
    ToolPalette palette(&area);
    FaderPanel faders(&area);
    EXPECT_EQ(palette.windowTitle(), "Toolbox");
    EXPECT_EQ(faders.windowTitle(), "Accelerators");
    for (int number : {1, 2}) {
        Fader* fader = faders.fader(number);
        ASSERT_NE(fader, nullptr);
        for (int id : {101, 102, 103}) {
            // Both faders use the ids 101 to 103, so the search starts at the one fader; the
            // number in the tip tells the two apart.
            QWidget* control = FindControl<QWidget>(fader, id);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_TRUE(control->toolTip().contains(QString::number(number)))
                << number << "/" << id << ": " << control->toolTip().toStdString();
        }
    }
}

TEST(ToolTips, EveryDialogFieldSaysWhatItTakes) {
    Mass mass = NewMass(0, 0, false);
    Link link;
    MassDialog massDialog(mass);
    LinkDialog linkDialog(link);
    RenderOptionsDialog options(nullptr, RenderOptions{}, false);
    for (QDialog* dialog : std::initializer_list<QDialog*>{&massDialog, &linkDialog, &options}) {
        // findChildren also searches nested widgets, so a line edit added to one of these dialogs
        // later is checked without a change here.
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            EXPECT_FALSE(edit->toolTip().isEmpty())
                << dialog->windowTitle().toStdString() << " field " << ControlId(edit);
    }
    // Id 1000 occurs in both dialogs and means a different field in each: here the tip must give
    // the range, in the link dialog the unit.
    EXPECT_TRUE(FindControl<QLineEdit>(&massDialog, 1000)->toolTip().contains("0.01 to 999999"));
    EXPECT_TRUE(FindControl<QLineEdit>(&linkDialog, 1000)->toolTip().contains("N/m"));
}

} // namespace
} // namespace kymata
