// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tool palette: a column of picture buttons over the MDI area. In its
// editor mode it holds the eleven editing tools and four render buttons, in
// its 3D-view mode the three buttons of a 3D view. Command buttons send their
// command number like the menu does; tool buttons only change which tool is
// selected, which the editor and the 3D view read from the pressed flags.
#include "gui/editor/floating_panel.h"

#include <QBasicTimer>
#include <QPixmap>
#include <array>

namespace kymata {

class ToolPalette : public FloatingPanel {
    Q_OBJECT
public:
    static constexpr int kEditorMode = 1;
    static constexpr int k3dMode = 2;
    static constexpr int kButtons = 15;
    static constexpr int kTools = 11; // buttons 1..11 in the editor mode
    static constexpr QPoint kHome{10, 90};
    static constexpr int kWidth = 51;
    static constexpr int kTimerMs = 200;

    // parent is the MDI area. Starts in the editor mode with tool 1 selected.
    explicit ToolPalette(QWidget* parent);

    // Clears the pressed flags of buttons 1 to 11, presses k and repaints.
    void selectTool(int k);
    // Sets or clears one pressed flag (the render commands hold their button
    // down while they run: 12 for 802, 13 for 805, 14 for 806, 15 for 810).
    void press(int k);
    void release(int k);
    bool isPressed(int k) const;
    // The selected tool of the editor mode (1 to 11), 0 when none is.
    int selectedTool() const;

    int mode() const { return mode_; }
    // A new mode clears every pressed flag, presses button 1 and sets the
    // height; the same mode changes nothing.
    void setMode(int mode);
    // Button 14 shows button_render_ram while the sound needs a render,
    // button_render_ram_ready when not.
    void showRenderState(bool needsRender);
    bool showsNeedsRender() const { return needsRender_; }

    // The button under client y in a mode by the palette's click rule (a gap
    // counts for the next button); may lie outside 1..15.
    static int ButtonAt(int mode, int y);
    // Top of button k in the editor mode (and in the 3D-view mode for 1 to 3).
    static int ButtonTop(int mode, int k);
    // Command of button k in a mode; 0 for a tool (or no button).
    static int CommandOf(int mode, int k);
    // Client height of a mode: 325 in the editor mode, 73 in the 3D-view mode.
    static int ClientHeight(int mode);

    // What button k does in a mode, with its key where it has one; empty
    // for no button.
    static QString ToolTipOf(int mode, int k);

    // A left click at client y, as the mouse gives it.
    void clickAt(int y);

signals:
    // A command button was clicked: handle number as the menu command.
    void command(int number);
    // Button k became the selected tool.
    void toolSelected(int k);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;
    void clientPress(QPoint at) override;

private:
    QPixmap pictureOf(int k) const;

    int mode_ = kEditorMode;
    bool needsRender_ = true;
    std::array<bool, kButtons + 1> pressed_{};
    std::array<QPixmap, kButtons + 1> editorPictures_;
    std::array<QPixmap, kButtons + 1> viewPictures_;
    QPixmap rendS_;
    QPixmap rendL_;
    QBasicTimer timer_;
};

} // namespace kymata
