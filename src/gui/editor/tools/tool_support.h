#pragma once
// What the editing tools share: finding the element under a click, the
// window's position limits, the palette's tool, the beep, and the end of a
// gesture. Positions named "canvas" have the scroll origin added, "client"
// ones are viewport pixels.
#include "core/model/geometry.h"
#include "core/model/model.h"

#include <QPoint>
#include <QSize>

#include <functional>

namespace kymata {

class EditorWindow;

// The palette's tools in button order.
enum ToolNumber : int {
    kToolSelect = 1,
    kToolMass = 2,
    kToolLink = 3,
    kToolGround = 4,
    kToolText = 5,
    kToolOutputLeft = 6,
    kToolOutputRight = 7,
    kToolInputLeft = 8,
    kToolInputRight = 9,
    kToolFaderLeft = 10,
    kToolFaderRight = 11,
};

// One mouse event as the tools see it.
struct ToolEvent {
    QPoint client;
    QPoint canvas;
    bool shift = false;
};

// The one-pixel rectangle a click tests against the hit boxes.
Rect ProbeAt(QPoint canvas);

// The first element (in index order) whose hit box meets the one-pixel probe
// at canvas; -1 when none. Links whose masses do not exist are never hit.
int FindMassAt(const Model& model, QPoint canvas);
int FindLinkAt(const Model& model, QPoint canvas);
int FindTextAt(const Model& model, QPoint canvas);
// Whether link's handle square meets probe (false for a link naming a
// missing mass).
bool LinkHit(const Model& model, const Link& link, const Rect& probe);
// True when a link joins a and b in either direction.
bool LinkJoins(const Model& model, int a, int b);
// Where mass index shows in the viewport.
QPoint ClientPositionOf(const EditorWindow& window, int mass);

// Largest x and y a moved element may take: the window's outer size in its
// normal state plus 960 and 920.
QSize PositionLimits(const EditorWindow& window);

// The tool selected in the frame's palette (tool 1 without a palette).
int SelectedTool(const EditorWindow& window);
// Selects tool k in the frame's palette.
void SelectPaletteTool(EditorWindow& window, int k);

// The refusal sound of a link that may not be made. Tests may replace it;
// an empty function restores the system beep. Returns the previous one.
using BeepFunction = std::function<void()>;
BeepFunction SetBeepFunction(BeepFunction beep);
void Beep();

// After a gesture, a double click or a key release: with "Render on every
// Click" set, the model goes to the DSP.
void RenderOnClick(EditorWindow& window);

} // namespace kymata
