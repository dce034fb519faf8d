// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor/tools/tool_dispatcher.h"

#include "core/editor/document.h"
#include "core/editor/hit_test.h"
#include "gui/model/link_dialog.h"
#include "gui/model/mass_dialog.h"
#include "gui/model/text_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace kymata {

// The dialogs report the fields the document's edits copy.
static_assert(MassDialog::kMassChanged == kMassFieldM && MassDialog::kZ0Changed == kMassFieldZ0 &&
              MassDialog::kV0Changed == kMassFieldV0);
// EditElementAt passes the result of EditLink straight to applyLinkEdit, so each value must name
// the same field on both sides; a mismatch stops the build here instead of copying the wrong
// field.
static_assert(LinkDialog::kDampingChanged == kLinkFieldDamping &&
              LinkDialog::kStiffnessChanged == kLinkFieldStiffness &&
              LinkDialog::kTypeChanged == kLinkFieldType &&
              LinkDialog::kReverseChanged == kLinkFieldReverse &&
              LinkDialog::kCurveEdited == kLinkFieldCurve);

// The order must follow the tool numbers 6 to 11, because tool() finds a marker by its distance
// from kToolOutputLeft.
ToolDispatcher::ToolDispatcher()
    : markers_{MarkerTool(MarkerTool::FieldOf(kToolOutputLeft)),
               MarkerTool(MarkerTool::FieldOf(kToolOutputRight)),
               MarkerTool(MarkerTool::FieldOf(kToolInputLeft)),
               MarkerTool(MarkerTool::FieldOf(kToolInputRight)),
               MarkerTool(MarkerTool::FieldOf(kToolFaderLeft)),
               MarkerTool(MarkerTool::FieldOf(kToolFaderRight))} {}

// Never returns null: a number outside the palette falls back to the selection tool. The pointer
// refers to a member, so gestureTool_ can hold it between events.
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
        // kToolInputRight, 9, gives index 9 - 6 = 3, and kToolFaderRight gives 5, the last of the
        // six.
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

bool ToolDispatcher::mousePress(ToolContext& context, QMouseEvent* event, QPoint canvas) {
    if (event->button() != Qt::LeftButton) return false;
    // A second press while a gesture runs is ignored.
    if (gestureTool_) return true;
    // The tool is fixed for the whole gesture. When its press selects another tool, as TextTool
    // does, the moves and the release still go to the one that was pressed.
    gestureTool_ = tool(context.selectedTool());
    gestureTool_->press(context, toolEvent(event, canvas));
    return true;
}

bool ToolDispatcher::mouseMove(ToolContext& context, QMouseEvent* event, QPoint canvas) {
    // Without a gesture the move is reported as unused and left to the caller.
    if (!gestureTool_) return false;
    gestureTool_->move(context, toolEvent(event, canvas));
    return true;
}

bool ToolDispatcher::mouseRelease(ToolContext& context, QMouseEvent* event, QPoint canvas) {
    if (event->button() != Qt::LeftButton) return false;
    // The pointer is cleared before the tool runs, so a repaint or another event during release
    // finds no gesture in progress.
    if (EditorTool* active = std::exchange(gestureTool_, nullptr))
        active->release(context, toolEvent(event, canvas));
    // Reached even without a gesture, for instance when cancelGesture ended it before the button
    // came up.
    context.renderOnClick();
    return true;
}

// Does nothing when no gesture runs, and does not call renderOnClick.
void ToolDispatcher::cancelGesture(ToolContext& context) {
    if (EditorTool* active = std::exchange(gestureTool_, nullptr)) active->cancel(context);
}

bool ToolDispatcher::mouseDoubleClick(ToolContext& context, QMouseEvent* event, QPoint canvas) {
    if (event->button() != Qt::LeftButton) return false;
    // The dialog may receive Shift's release in place of this window, which would leave the flag
    // set. A Shift still held is seen by toolEvent through the event's modifiers.
    shift_ = false;
    // The first click's gesture is over; the dialog must not find it running.
    if (EditorTool* active = std::exchange(gestureTool_, nullptr))
        active->release(context, toolEvent(event, canvas));
    // Done whether or not an element is hit, so a double click with any tool leaves the palette on
    // selection.
    context.selectTool(kToolSelect);
    EditElementAt(context, canvas);
    context.renderOnClick();
    return true;
}

// Masses are tried first, then links, then texts, and only the first hit is edited: where a mass
// and a link overlap, the mass dialog opens.
void ToolDispatcher::EditElementAt(ToolContext& context, QPoint canvas) {
    Document& document = context.document();
    const Model& model = document.model();
    const int x = canvas.x();
    const int y = canvas.y();
    // The dialogs edit a copy; the snapshot is taken only when OK changes the
    // model, so that looking at an element and cancelling keeps undo and redo.
    if (const int index = FindMassAt(model, x, y); index >= 0) {
        Mass edited = model.masses[index];
        const int changed = MassDialog::EditMass(edited, context.dialogOwner());
        if (!changed) return;
        // The snapshot must come before the edit is applied, or undo would hold the model as
        // already changed.
        context.takeUndoSnapshot();
        document.applyMassEdit(index, edited, changed);
        context.documentChanged(true);
    } else if (const int index = FindLinkAt(model, x, y); index >= 0) {
        Link edited = model.links[index];
        const int changed = LinkDialog::EditLink(edited, context.dialogOwner());
        if (!changed) return;
        context.takeUndoSnapshot();
        document.applyLinkEdit(index, edited, changed);
        context.documentChanged(true);
    } else if (const int index = FindTextAt(model, x, y); index >= 0) {
        TextElement edited = model.texts[index];
        // EditText reports only whether something changed, not which fields, so applyTextEdit
        // takes no field argument.
        if (!TextDialog::EditText(edited, context.dialogOwner())) return;
        context.takeUndoSnapshot();
        document.applyTextEdit(index, edited);
        context.documentChanged(false);
    }
}

bool ToolDispatcher::keyPress(ToolContext& context, QKeyEvent* event) {
    QScrollBar* vertical = context.scrollBar(Qt::Vertical);
    QScrollBar* horizontal = context.scrollBar(Qt::Horizontal);
    switch (event->key()) {
    case Qt::Key_Shift:
        shift_ = true;
        return true;
    case Qt::Key_PageUp:
        // triggerAction uses the bar's own page and single steps and stays within its range, so no
        // limits are checked here.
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

bool ToolDispatcher::keyRelease(ToolContext& context, QKeyEvent* event) {
    // A held key repeats as release and press pairs. Without this test each repeat would reach
    // renderOnClick, and a held Shift would briefly clear its flag.
    if (event->isAutoRepeat()) return false;
    if (event->key() == Qt::Key_Shift) shift_ = false;
    context.renderOnClick();
    // Every real key release has reached renderOnClick by now, but only Shift counts as used, so
    // the caller can still handle the others.
    return event->key() == Qt::Key_Shift;
}

void ToolDispatcher::paintOverlay(const ToolContext& context, QPainter& painter) const {
    if (gestureTool_) gestureTool_->paintOverlay(context, painter);
}

} // namespace kymata
