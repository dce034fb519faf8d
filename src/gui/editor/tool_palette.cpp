// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/tool_palette.h"

#include "gui/editor/pixel_art.h"

#include <QHelpEvent>
#include <QToolTip>

#include "gui/editor/bitmaps.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTimerEvent>

namespace kymata {

namespace {

// Draws a column of buttons and turns a click's height into a button, then into a tool choice or a
// command. Buttons count from 1 while kSpecs counts from 0, hence the k - 1 at each lookup. A
// click goes through ButtonAt and CommandOf to selectTool or to a queued command signal. The
// pressed flags are the shared state: painting inverts the pictures of pressed buttons, clicks
// skip a command whose button is down, and the timer lets button 3 of the 3D view up again.
struct ButtonSpec {
    const char* editorPicture;
    int editorCommand;
    const char* viewPicture;
    int viewCommand;
};

// Buttons 1 to 15; a command of 0 marks a tool.
constexpr ButtonSpec kSpecs[ToolPalette::kButtons] = {
    {"tool_select", 0, "tool_3d_rotate", 0},
    {"tool_mass", 0, "tool_3d_zoom", 0},
    {"tool_link", 0, "button_3d_restart", 810},
    {"tool_ground", 0, nullptr, 0},
    {"tool_text", 0, nullptr, 0},
    {"tool_output_left", 0, nullptr, 0},
    {"tool_output_right", 0, nullptr, 0},
    {"tool_input_left", 0, nullptr, 0},
    {"tool_input_right", 0, nullptr, 0},
    {"tool_fader_left", 0, nullptr, 0},
    {"tool_fader_right", 0, nullptr, 0},
    {"button_render_dsp", 802, nullptr, 0},
    {"button_render_disk", 805, nullptr, 0},
    {"button_render_ram", 806, nullptr, 0},
    {"button_render_3d_view", 810, nullptr, 0},
};

QPixmap Load(const char* name) {
    // A missing name gives a null pixmap, which paintEvent skips; the view pictures from button 4
    // on are such.
    if (!name) return QPixmap();
    return QPixmap::fromImage(Bitmaps::ToolImage(QString::fromLatin1(name)));
}

int ButtonCount(int mode) {
    return mode == ToolPalette::kEditorMode ? ToolPalette::kButtons : 3;
}

} // namespace

ToolPalette::ToolPalette(QWidget* parent)
    : FloatingPanel(parent, kHome, QSize(kWidth, ClientHeight(kEditorMode)),
                    QStringLiteral("Toolbox")) {
    setObjectName(QStringLiteral("ToolPalette"));
    // The picture arrays have one slot more than there are buttons, so the button number is the
    // index and slot 0 stays empty.
    for (int k = 1; k <= kButtons; ++k) {
        editorPictures_[k] = Load(kSpecs[k - 1].editorPicture);
        viewPictures_[k] = Load(kSpecs[k - 1].viewPicture);
    }
    press(1);
    // Kept apart because showRenderState overwrites slot 14; this must follow the loop that loads
    // it.
    rendS_ = editorPictures_[14];
    rendL_ = Load("button_render_ram_ready");
    timer_.start(kTimerMs, this);
}

int ToolPalette::ClientHeight(int mode) {
    // One pixel more than the end of the last button: button 15 starts at 300 and is 24 high,
    // which gives 325, and three buttons of 24 give 73.
    return mode == kEditorMode ? 325 : 73;
}

int ToolPalette::ButtonAt(int mode, int y) {
    if (mode != kEditorMode) return y / 24 + 1;
    // Buttons 1 to 5 end at 120, so a y from 120 to 132 falls in the gap and gives 120 / 24 + 1 =
    // 6. In the same way 216 to 228 gives 12. A negative y just above 0 would round to button 1,
    // so callers test for y below 0 themselves.
    if (y <= 132) return y / 24 + 1;
    if (y <= 228) return (y - 132) / 14 + 6;
    return (y - 228) / 24 + 12;
}

int ToolPalette::ButtonTop(int mode, int k) {
    // The tops match the steps of ButtonAt: button 5 starts at 96, button 6 at 132, button 11 at
    // 202 and button 12 at 228.
    if (mode != kEditorMode || k <= 5) return (k - 1) * 24;
    if (k <= 11) return 132 + (k - 6) * 14;
    return 228 + (k - 12) * 24;
}

int ToolPalette::CommandOf(int mode, int k) {
    // The 0 for a button out of range looks the same as the 0 of a tool, so clickAt checks the
    // range before it asks.
    if (k < 1 || k > ButtonCount(mode)) return 0;
    return mode == kEditorMode ? kSpecs[k - 1].editorCommand : kSpecs[k - 1].viewCommand;
}

void ToolPalette::selectTool(int k) {
    // Only the tool buttons come up; a render button held down by its running command stays down.
    for (int i = 1; i <= kTools; ++i)
        pressed_[i] = false;
    if (k >= 1 && k <= kButtons) pressed_[k] = true;
    update();
    // Sent even when k was selected already or is no button; k = 0 leaves no tool selected.
    emit toolSelected(k);
}

void ToolPalette::press(int k) {
    if (k < 1 || k > kButtons) return;
    pressed_[k] = true;
    update();
}

void ToolPalette::release(int k) {
    if (k < 1 || k > kButtons) return;
    pressed_[k] = false;
    update();
}

bool ToolPalette::isPressed(int k) const {
    return k >= 1 && k <= kButtons && pressed_[k];
}

int ToolPalette::selectedTool() const {
    for (int k = 1; k <= kTools; ++k)
        if (pressed_[k]) return k;
    return 0;
}

void ToolPalette::setMode(int mode) {
    if (mode == mode_ || (mode != kEditorMode && mode != k3dMode)) return;
    mode_ = mode;
    // This also lets up render buttons that are held down. Button 1 is set directly, so
    // toolSelected is not sent.
    pressed_.fill(false);
    pressed_[1] = true;
    setClientSize(QSize(width(), ClientHeight(mode)));
    update();
}

void ToolPalette::showRenderState(bool needsRender) {
    needsRender_ = needsRender;
    editorPictures_[14] = needsRender ? rendS_ : rendL_;
    update();
}

void ToolPalette::clickAt(int y) {
    // The keys stay with the document, whatever was clicked here.
    if (auto* area = qobject_cast<QMdiArea*>(parentWidget()))
        if (QMdiSubWindow* active = area->activeSubWindow())
            if (QWidget* child = active->widget()) child->setFocus();

    const int k = ButtonAt(mode_, y);
    // ButtonAt can name a button past the end, such as 4 for y = 72 in the 3D view, so both ends
    // are checked.
    if (y >= 0 && k >= 1 && k <= ButtonCount(mode_)) {
        // A command button that is down sends nothing, so a second click during its run does not
        // queue the command again. The palette is the context of the queued call, which Qt drops
        // if the palette is destroyed first.
        const int number = CommandOf(mode_, k);
        if (number == 0) {
            selectTool(k);
        } else if (!pressed_[k]) {
            // Posted, so the click is finished (and painted) before a long
            // command such as a render runs.
            QMetaObject::invokeMethod(
                this, [this, number] { emit command(number); }, Qt::QueuedConnection);
        }
    }
    update();
}

QString ToolPalette::ToolTipOf(int mode, int k) {
    static const char* const kEditor[] = {
        nullptr,
        "Select: click or drag a frame; drag to move",
        "Mass: click to place a mass",
        "Link: drag from one mass to another",
        "Ground: click to place a fixed mass",
        "Text: click to place a text",
        "Out Left: click the mass the left output hears",
        "Out Right: click the mass the right output hears",
        "In Left: click the mass the left input drives",
        "In Right: click the mass the right input drives",
        "Fader Left: click the mass fader 1 moves",
        "Fader Right: click the mass fader 2 moves",
        "Render on DSP (Space; Space or Escape stops)",
        "Render to Disk (Ctrl+D)",
        "Render to RAM (Return)",
        "Render 3D-View (Ctrl+Space)",
    };
    static const char* const k3d[] = {
        nullptr,
        "Rotate: drag with the left button",
        "Zoom: drag with the left button (the right button always zooms)",
        "Restart the 3D view (Ctrl+Space)",
    };
    // This check guards the array access below; the leading null entries make the button number
    // the index.
    if (k < 1 || k > ButtonCount(mode)) return {};
    return QString::fromLatin1(mode == kEditorMode ? kEditor[k] : k3d[k]);
}

bool ToolPalette::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The event's position counts from the top of the panel, caption included, while ButtonAt
        // expects a height below the caption.
        const int y = help->pos().y() - kCaptionHeight;
        const int k = y >= 0 ? ButtonAt(mode_, y) : 0;
        // Over the caption the panel's name; over a button what it does.
        const QString text = y < 0 ? windowTitle() : ToolTipOf(mode_, k);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return FloatingPanel::event(event);
}

void ToolPalette::clientPress(QPoint at) {
    clickAt(at.y());
}

QPixmap ToolPalette::pictureOf(int k) const {
    return mode_ == kEditorMode ? editorPictures_[k] : viewPictures_[k];
}

void ToolPalette::paintEvent(QPaintEvent* event) {
    FloatingPanel::paintEvent(event);
    QPainter painter(this);
    // With the origin below the caption, the values of ButtonTop serve as they are.
    painter.translate(0, kCaptionHeight);
    // On a screen of more device pixels than pixels the pictures are
    // enlarged as pixel art, sharp instead of doubled; the same at 100 %.
    const int factor = PixelArtFactor(painter);
    for (int k = 1; k <= ButtonCount(mode_); ++k) {
        const QPixmap picture = pictureOf(k);
        if (picture.isNull()) continue;
        const QPoint at(1, ButtonTop(mode_, k));
        QImage image = ScalePixelArt(picture.toImage(), factor);
        // The ratio keeps the size on screen: at factor 2 a picture 24 pixels wide has 48 device
        // pixels and still covers 24.
        image.setDevicePixelRatio(factor);
        // The inversion touches only this image; the stored pixmap keeps its colours for the next
        // paint.
        if (pressed_[k]) image.invertPixels();
        painter.drawImage(at, image);
    }
}

void ToolPalette::timerEvent(QTimerEvent* event) {
    // Timers other than the palette's own belong to the base class.
    if (event->timerId() != timer_.timerId()) {
        FloatingPanel::timerEvent(event);
        return;
    }
    // The 3D view's render button only flashes.
    if (mode_ == k3dMode && pressed_[3]) release(3);
}

} // namespace kymata
