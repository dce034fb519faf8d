// SPDX-License-Identifier: GPL-3.0-or-later
// The document's operations for the editing tools on the canvas.
#include "core/editor/document.h"

#include "core/editor/hit_test.h"

namespace kymata {

// Carries out the canvas tools: adding and moving elements, applying dialog results, faders and
// picking. Tools that add, move or mark take their own undo snapshot, whereas the dialog functions
// rely on the caller having taken one and the fader takes none. Picking only sets selected flags,
// which the later move and edit operations read to find their targets. Indices are checked before
// an element is accessed.
int Document::addMass(int x, int y, bool fixed) {
    takeUndoSnapshot();
    const bool added = model_.masses.insert(NewMass(x, y, fixed));
    deselectAll();
    // A new element goes to the end of its collection, so its index is the count less one.
    const int index = added ? model_.masses.count() - 1 : -1;
    if (added) model_.masses[index].selected = 1;
    finishChange();
    return index;
}

int Document::addText(int x, int y) {
    takeUndoSnapshot();
    const bool added = model_.texts.insert(NewTextElement(x, y));
    deselectAll();
    const int index = added ? model_.texts.count() - 1 : -1;
    if (added) model_.texts[index].selected = 1;
    // A text does not sound.
    finishChange(false);
    return index;
}

namespace {

// Both ends must be different, existing masses that no link joins yet. The range tests come first,
// so LinkJoins only gets valid indices.
bool MayJoin(const Model& model, int a, int b) {
    const int n = model.masses.count();
    return a != b && a >= 0 && a < n && b >= 0 && b < n && !LinkJoins(model, a, b);
}

} // namespace

LinkResult Document::addLink(int a, int b) {
    // Refused before the snapshot, so a failed attempt keeps the undo state and the flags. A full
    // collection is found only afterwards and does count as a change.
    if (!MayJoin(model_, a, b)) return LinkResult::kRefused;
    takeUndoSnapshot();
    const bool added = model_.links.insert(NewLink(a, b, settings_.defaultCurve));
    deselectAll();
    if (added) model_.links[model_.links.count() - 1].selected = 1;
    finishChange();
    return added ? LinkResult::kAdded : LinkResult::kFull;
}

LinkResult Document::copyLink(int index, int a, int b) {
    if (index < 0 || index >= model_.links.count() || !MayJoin(model_, a, b))
        return LinkResult::kRefused;
    takeUndoSnapshot();
    // Taken by value, so the new ends do not alter the original link, while its other fields carry
    // over.
    Link copy = model_.links[index];
    copy.massA = static_cast<std::int16_t>(a);
    copy.massB = static_cast<std::int16_t>(b);
    const bool added = model_.links.insert(copy);
    deselectAll();
    // The link dragged stays the selection, not its copy.
    model_.links[index].selected = 1;
    finishChange();
    return added ? LinkResult::kAdded : LinkResult::kFull;
}

void Document::setMarker(std::int32_t SettingsBlock::*marker, int mass) {
    takeUndoSnapshot();
    // The marker is a pointer to a settings member, so one function serves every marker; the mass
    // index is stored unchecked.
    settings_.*marker = mass;
    deselectAll();
    finishChange();
}

void Document::moveSelection(int dx, int dy, int maxX, int maxY) {
    takeUndoSnapshot();
    const bool snap = settings_.snapToGrid != 0;
    for (Mass& m : model_.masses)
        if (m.selected) Move(m, dx, dy, maxX, maxY, snap);
    for (TextElement& t : model_.texts)
        if (t.selected) Move(t, dx, dy, maxX, maxY, snap);
    finishChange(false);
}

void Document::applyMassEdit(int index, const Mass& edited, int fields) {
    if (index < 0 || index >= model_.masses.count()) return;
    // Replaces the whole element, its selected flag included, and does so even for a fixed mass;
    // the loop below skips fixed ones.
    model_.masses[index] = edited;
    for (int i = 0; i < model_.masses.count(); ++i) {
        Mass& m = model_.masses[i];
        if (i == index || !m.selected || m.fixed) continue;
        if (fields & kMassFieldM) m.m = edited.m;
        if (fields & kMassFieldZ0) m.z0 = edited.z0;
        if (fields & kMassFieldV0) m.v0 = edited.v0;
    }
    finishChange();
}

void Document::applyLinkEdit(int index, const Link& edited, int fields) {
    if (index < 0 || index >= model_.links.count()) return;
    model_.links[index] = edited;
    for (int i = 0; i < model_.links.count(); ++i) {
        Link& l = model_.links[i];
        // The edited link already holds every new value, so only the other selected links take the
        // masked fields.
        if (i == index || !l.selected) continue;
        if (fields & kLinkFieldDamping) l.damping = edited.damping;
        if (fields & kLinkFieldStiffness) l.stiffness = edited.stiffness;
        if (fields & kLinkFieldType) l.linkType = edited.linkType;
        if (fields & kLinkFieldReverse) l.reverse = edited.reverse;
        if (fields & kLinkFieldCurve) l.curve = edited.curve;
    }
    finishChange();
}

void Document::applyTextEdit(int index, const TextElement& edited) {
    if (index < 0 || index >= model_.texts.count()) return;
    model_.texts[index] = edited;
    for (TextElement& t : model_.texts)
        if (t.selected) t.text = edited.text;
    // Texts make no sound, so no new render is asked for.
    finishChange(false);
}

void Document::setDefaultCurve(const Curve& curve) {
    settings_.defaultCurve = curve;
    finishChange(false);
}

void Document::setRenderOptions(const RenderOptions& options) {
    settings_.renderOptions = options;
    finishChange();
}

bool Document::applyFader(int fader, double value) {
    if (model_.masses.empty()) return false;
    // Comes before the marker tests, so the document is marked changed even if the fader has no
    // usable mass.
    finishChange();
    // Any fader number other than 1 means the right one.
    const int index = fader == 1 ? settings_.faderLeft : settings_.faderRight;
    if (index >= 0 && index < model_.masses.count() && index != settings_.inputLeft &&
        index != settings_.inputRight) {
        Mass& mass = model_.masses[index];
        // Dividing by 0.001 turns the fader value into millimetres: 0.5 gives 500.
        if (!mass.fixed) mass.z0 = value / 0.001;
    }
    return true;
}

ElementHits Document::selectedAt(int x, int y) const {
    // The same probe serves all three kinds, and only elements already selected can count as hits.
    const Rect probe = ProbeAt(x, y);
    ElementHits hits;
    for (const Mass& m : model_.masses)
        hits.mass = hits.mass || (m.selected && HitTest(probe, HitBox(m)));
    for (const Link& l : model_.links)
        hits.link = hits.link || (l.selected && LinkHit(model_, l, probe));
    for (const TextElement& t : model_.texts)
        hits.text = hits.text || (t.selected && HitTest(probe, HitBox(t)));
    return hits;
}

ElementHits Document::pickAt(int x, int y, bool shift) {
    const Rect probe = ProbeAt(x, y);
    ElementHits picked;
    for (Mass& m : model_.masses) {
        // Only the first mass hit is picked. A further mass under the probe falls to the else
        // branch: deselected without shift, left as it was with shift.
        if (!picked.mass && HitTest(probe, HitBox(m))) {
            m.selected = 1;
            picked.mass = true;
        } else if (!shift) {
            m.selected = 0;
        }
    }
    // A mass hides the link handle under it: that link is deselected.
    bool linkHit = false;
    for (Link& l : model_.links) {
        // The first link hit is used up even when a mass was picked, so no link beneath it is
        // selected instead. It is deselected then, even with shift held.
        if (!linkHit && LinkHit(model_, l, probe)) {
            linkHit = true;
            l.selected = picked.mass ? 0 : 1;
        } else if (!shift) {
            l.selected = 0;
        }
    }
    picked.link = linkHit && !picked.mass;
    // Texts are tested independently, so one click can pick a text along with a mass or link.
    for (TextElement& t : model_.texts) {
        if (!picked.text && HitTest(probe, HitBox(t))) {
            t.selected = 1;
            picked.text = true;
        } else if (!shift) {
            t.selected = 0;
        }
    }
    return picked;
}

// Unlike a click, this takes every element the area meets, and a mass does not hide a link. With
// shift, elements outside keep their state, so the selection only grows.
void Document::selectInRectangle(const Rect& area, bool shift) {
    for (Mass& m : model_.masses) {
        if (HitTest(area, HitBox(m)))
            m.selected = 1;
        else if (!shift)
            m.selected = 0;
    }
    for (Link& l : model_.links) {
        if (LinkHit(model_, l, area))
            l.selected = 1;
        else if (!shift)
            l.selected = 0;
    }
    for (TextElement& t : model_.texts) {
        if (HitTest(area, HitBox(t)))
            t.selected = 1;
        else if (!shift)
            t.selected = 0;
    }
}

} // namespace kymata
