#include "gui/editor/tools/tool_dispatcher.h"

#include "gui/editor/editor_window.h"
#include "gui/model/link_dialog.h"
#include "gui/model/mass_dialog.h"
#include "gui/model/text_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace kymata {

ToolDispatcher::ToolDispatcher()
    : markers_{MarkerTool(MarkerTool::FieldOf(kToolOutputLeft)),
               MarkerTool(MarkerTool::FieldOf(kToolOutputRight)),
               MarkerTool(MarkerTool::FieldOf(kToolInputLeft)),
               MarkerTool(MarkerTool::FieldOf(kToolInputRight)),
               MarkerTool(MarkerTool::FieldOf(kToolFaderLeft)),
               MarkerTool(MarkerTool::FieldOf(kToolFaderRight))} {}

EditorTool* ToolDispatcher::tool(int number) {
    switch (number) {
    case kToolMass:
        return &mass_;
    case kToolLink:
        return &link_;
    case kToolGround:
        return &ground_;
    case kToolText:
        return &text_;
    default:
        if (number >= kToolOutputLeft && number <= kToolFaderRight)
            return &markers_[static_cast<std::size_t>(number - kToolOutputLeft)];
        return &select_;
    }
}

ToolEvent ToolDispatcher::toolEvent(QMouseEvent* event, QPoint canvas) const {
    // The mouse event knows the Shift key even when its key press went to
    // another window; the flag covers the rest.
    const bool shift = shift_ || (event->modifiers() & Qt::ShiftModifier);
    return {event->position().toPoint(), canvas, shift};
}

bool ToolDispatcher::mousePress(EditorWindow& window, QMouseEvent* event, QPoint canvas) {
    if (event->button() != Qt::LeftButton) return false;
    // A second press while a gesture runs is ignored.
    if (gestureTool_) return true;
    gestureTool_ = tool(SelectedTool(window));
    gestureTool_->press(window, toolEvent(event, canvas));
    return true;
}

bool ToolDispatcher::mouseMove(EditorWindow& window, QMouseEvent* event, QPoint canvas) {
    if (!gestureTool_) return false;
    gestureTool_->move(window, toolEvent(event, canvas));
    return true;
}

bool ToolDispatcher::mouseRelease(EditorWindow& window, QMouseEvent* event, QPoint canvas) {
    if (event->button() != Qt::LeftButton) return false;
    if (EditorTool* active = std::exchange(gestureTool_, nullptr))
        active->release(window, toolEvent(event, canvas));
    RenderOnClick(window);
    return true;
}

void ToolDispatcher::cancelGesture(EditorWindow& window) {
    if (EditorTool* active = std::exchange(gestureTool_, nullptr)) active->cancel(window);
}

bool ToolDispatcher::mouseDoubleClick(EditorWindow& window, QMouseEvent* event, QPoint canvas) {
    if (event->button() != Qt::LeftButton) return false;
    shift_ = false;
    // The first click's gesture is over; the dialog must not find it running.
    if (EditorTool* active = std::exchange(gestureTool_, nullptr))
        active->release(window, toolEvent(event, canvas));
    SelectPaletteTool(window, kToolSelect);
    EditElementAt(window, canvas);
    RenderOnClick(window);
    return true;
}

void ToolDispatcher::EditElementAt(EditorWindow& window, QPoint canvas) {
    Model& model = window.model();
    if (const int index = FindMassAt(model, canvas); index >= 0) {
        window.takeUndoSnapshot();
        Mass& edited = model.masses[index];
        const int changed = MassDialog::EditMass(edited, &window);
        if (!changed) return;
        for (Mass& m : model.masses) {
            if (!m.selected || m.fixed || &m == &edited) continue;
            if (changed & MassDialog::kMassChanged) m.m = edited.m;
            if (changed & MassDialog::kZ0Changed) m.z0 = edited.z0;
            if (changed & MassDialog::kV0Changed) m.v0 = edited.v0;
        }
        window.documentChanged(true);
    } else if (const int index = FindLinkAt(model, canvas); index >= 0) {
        window.takeUndoSnapshot();
        Link& edited = model.links[index];
        const int changed = LinkDialog::EditLink(edited, &window);
        if (!changed) return;
        for (Link& l : model.links) {
            if (!l.selected || &l == &edited) continue;
            if (changed & LinkDialog::kDampingChanged) l.damping = edited.damping;
            if (changed & LinkDialog::kStiffnessChanged) l.stiffness = edited.stiffness;
            if (changed & LinkDialog::kTypeChanged) l.linkType = edited.linkType;
            if (changed & LinkDialog::kReverseChanged) l.reverse = edited.reverse;
            if (changed & LinkDialog::kCurveEdited) l.curve = edited.curve;
        }
        window.documentChanged(true);
    } else if (const int index = FindTextAt(model, canvas); index >= 0) {
        window.takeUndoSnapshot();
        TextElement& edited = model.texts[index];
        if (!TextDialog::EditText(edited, &window)) return;
        for (TextElement& t : model.texts)
            if (t.selected) t.text = edited.text;
        window.documentChanged(false);
    }
}

bool ToolDispatcher::keyPress(EditorWindow& window, QKeyEvent* event) {
    QScrollBar* vertical = window.verticalScrollBar();
    QScrollBar* horizontal = window.horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Shift:
        shift_ = true;
        return true;
    case Qt::Key_PageUp:
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_Home:
        vertical->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    case Qt::Key_End:
        vertical->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    case Qt::Key_Up:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Left:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Right:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    default:
        return false;
    }
}

bool ToolDispatcher::keyRelease(EditorWindow& window, QKeyEvent* event) {
    if (event->isAutoRepeat()) return false;
    if (event->key() == Qt::Key_Shift) shift_ = false;
    RenderOnClick(window);
    return event->key() == Qt::Key_Shift;
}

void ToolDispatcher::paintOverlay(EditorWindow& window, QPainter& painter) {
    if (gestureTool_) gestureTool_->paintOverlay(window, painter);
}

} // namespace kymata
