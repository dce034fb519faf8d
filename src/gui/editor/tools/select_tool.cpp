#include "gui/editor/tools/select_tool.h"

#include "gui/editor/editor_window.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionRubberBand>

#include <cstdlib>

namespace kymata {

void SelectTool::press(EditorWindow& window, const ToolEvent& event) {
    Model& model = window.model();
    const Rect probe = ProbeAt(event.canvas);
    start_ = last_ = event.client;

    // A press on the selection moves it (or copies the selected link)
    // without changing it.
    bool massHit = false;
    bool linkHit = false;
    bool textHit = false;
    for (const Mass& m : model.masses)
        massHit = massHit || (m.selected && HitTest(probe, HitBox(m)));
    for (const Link& l : model.links)
        linkHit = linkHit || (l.selected && LinkHit(model, l, probe));
    for (const TextElement& t : model.texts)
        textHit = textHit || (t.selected && HitTest(probe, HitBox(t)));
    if (massHit || textHit) {
        gesture_ = Gesture::Move;
        return;
    }
    if (linkHit) {
        startLinkCopy(window, event);
        return;
    }

    // Otherwise pick: the first element hit wins; a mass hides the link
    // handle under it.
    bool massPicked = false;
    for (Mass& m : model.masses) {
        if (!massPicked && HitTest(probe, HitBox(m))) {
            m.selected = 1;
            massPicked = true;
        } else if (!event.shift) {
            m.selected = 0;
        }
    }
    bool linkPicked = false;
    for (Link& l : model.links) {
        if (!linkPicked && LinkHit(model, l, probe)) {
            linkPicked = true;
            l.selected = massPicked ? 0 : 1;
        } else if (!event.shift) {
            l.selected = 0;
        }
    }
    if (massPicked) linkPicked = false;
    bool textPicked = false;
    for (TextElement& t : model.texts) {
        if (!textPicked && HitTest(probe, HitBox(t))) {
            t.selected = 1;
            textPicked = true;
        } else if (!event.shift) {
            t.selected = 0;
        }
    }
    window.viewport()->update();

    if (massPicked || textPicked)
        gesture_ = Gesture::Move;
    else if (linkPicked)
        startLinkCopy(window, event);
    else
        gesture_ = Gesture::RubberBand;
}

void SelectTool::startLinkCopy(EditorWindow& window, const ToolEvent& event) {
    const int link = FindLinkAt(window.model(), event.canvas);
    if (link < 0) return;
    gesture_ = Gesture::LinkCopy;
    clickedLink_ = link;
    anchorFixed_ = false;
    clickPoint_ = event.canvas;
    line_.begin(window, window.model().links[link].massA);
}

void SelectTool::move(EditorWindow& window, const ToolEvent& event) {
    switch (gesture_) {
    case Gesture::Move:
        followMove(window, event.client);
        break;
    case Gesture::RubberBand:
        last_ = event.client;
        window.viewport()->update();
        break;
    case Gesture::LinkCopy:
        if (!anchorFixed_) chooseCopyDirection(window, event.canvas);
        line_.follow(event.client);
        window.viewport()->update();
        break;
    case Gesture::None:
        break;
    }
}

void SelectTool::followMove(EditorWindow& window, QPoint client) {
    if (window.settings().snapToGrid) {
        // Whole grid steps only: a shorter way moves nothing yet.
        if (std::abs(client.x() - last_.x()) >= kGridSize) {
            MoveSelection(window, client.x() - last_.x(), 0);
            last_.setX(client.x());
        }
        if (std::abs(client.y() - last_.y()) >= kGridSize) {
            MoveSelection(window, 0, client.y() - last_.y());
            last_.setY(client.y());
        }
    } else if (client != last_) {
        MoveSelection(window, client.x() - last_.x(), client.y() - last_.y());
        last_ = client;
    }
}

void SelectTool::MoveSelection(EditorWindow& window, int dx, int dy) {
    window.takeUndoSnapshot();
    const QSize limits = PositionLimits(window);
    const bool snap = window.settings().snapToGrid != 0;
    Model& model = window.model();
    for (Mass& m : model.masses)
        if (m.selected) Move(m, dx, dy, limits.width(), limits.height(), snap);
    for (TextElement& t : model.texts)
        if (t.selected) Move(t, dx, dy, limits.width(), limits.height(), snap);
    // Positions are layout only: the sound stays as it was.
    window.documentChanged(false);
}

void SelectTool::chooseCopyDirection(EditorWindow& window, QPoint c) {
    anchorFixed_ = true;
    const Model& model = window.model();
    const Link& link = model.links[clickedLink_];
    const Mass& a = model.masses[link.massA];
    const Mass& b = model.masses[link.massB];
    const QPoint k = clickPoint_;
    const bool towardsB = (b.x > a.x && c.x() > k.x()) || (b.x < a.x && c.x() < k.x()) ||
                          (b.y > a.y && c.y() > k.y()) || (b.y < a.y && c.y() < k.y());
    if (!towardsB) return;
    window.takeUndoSnapshot();
    line_.setAnchor(window, link.massB);
    window.documentChanged(true);
}

void SelectTool::release(EditorWindow& window, const ToolEvent& event) {
    const Gesture gesture = gesture_;
    gesture_ = Gesture::None;
    switch (gesture) {
    case Gesture::RubberBand:
        window.viewport()->update();
        selectByRectangle(window, event.shift);
        break;
    case Gesture::LinkCopy:
        finishLinkCopy(window, event.canvas);
        break;
    case Gesture::Move:
    case Gesture::None:
        break;
    }
}

void SelectTool::cancel(EditorWindow& window) {
    gesture_ = Gesture::None;
    line_.end();
    window.viewport()->update();
}

void SelectTool::finishLinkCopy(EditorWindow& window, QPoint canvas) {
    line_.end();
    window.viewport()->update();
    const int target = line_.dropTarget(window, canvas);
    if (target < 0) return;
    window.takeUndoSnapshot();
    Model& model = window.model();
    Link copy = model.links[clickedLink_];
    copy.massA = static_cast<std::int16_t>(line_.anchor());
    copy.massB = static_cast<std::int16_t>(target);
    model.links.insert(copy);
    window.document().DeselectAll();
    model.links[clickedLink_].selected = 1;
    window.documentChanged(true);
}

void SelectTool::selectByRectangle(EditorWindow& window, bool shift) {
    const QPoint origin = window.scrollOrigin();
    const QPoint a = start_ + origin;
    const QPoint b = last_ + origin;
    const Rect band{a.x(), a.y(), b.x(), b.y()};
    Model& model = window.model();
    for (Mass& m : model.masses) {
        if (HitTest(band, HitBox(m)))
            m.selected = 1;
        else if (!shift)
            m.selected = 0;
    }
    for (Link& l : model.links) {
        if (LinkHit(model, l, band))
            l.selected = 1;
        else if (!shift)
            l.selected = 0;
    }
    for (TextElement& t : model.texts) {
        if (HitTest(band, HitBox(t)))
            t.selected = 1;
        else if (!shift)
            t.selected = 0;
    }
    window.viewport()->update();
}

void SelectTool::paintOverlay(EditorWindow& window, QPainter& painter) const {
    if (gesture_ == Gesture::RubberBand) {
        QStyleOptionRubberBand option;
        option.initFrom(window.viewport());
        option.shape = QRubberBand::Rectangle;
        option.opaque = false;
        option.rect = QRect(start_, last_).normalized();
        window.style()->drawControl(QStyle::CE_RubberBand, &option, &painter, window.viewport());
    }
    line_.paint(painter);
}

} // namespace kymata
