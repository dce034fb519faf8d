// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/selection.h"

#include <algorithm>
#include <vector>

namespace kymata {

namespace {

template <typename T> void SetAll(ElementCollection<T>& c, bool value) {
    for (T& item : c)
        item.selected = value ? 1 : 0;
}

// Removes the elements for which drop(item) holds, keeping the order.
template <typename T, typename Pred> void RemoveIf(ElementCollection<T>& c, Pred drop) {
    // Runs from the back, so a removal shifts only elements that were already tested.
    for (int i = c.count() - 1; i >= 0; --i)
        if (drop(c[i])) c.removeAt(i);
}

// Overload resolution prefers this plain function to the template below, so text elements go
// through Duplicate while masses and links are copied by value.
TextElement CopyOf(const TextElement& t) {
    return Duplicate(t);
}
template <typename T> T CopyOf(const T& item) {
    return item;
}

template <typename T> void CopyInto(const ElementCollection<T>& from, ElementCollection<T>& to) {
    to.freeAll();
    // Stops at the first refused insert, so the destination holds an unbroken front part of the
    // source and the copied elements keep their indices.
    for (const T& item : from)
        if (!to.insert(CopyOf(item))) break;
}

} // namespace

void SetSelectionByKind(Model& model, bool masses, bool links, bool texts) {
    SetAll(model.masses, masses);
    SetAll(model.links, links);
    SetAll(model.texts, texts);
}

// Works out from the old positions which masses go, then moves the markers, drops and renumbers
// links, and removes the masses last. The gone and below tables are indexed by old positions, so a
// link end must be looked up before it is changed, and only once.
void DeleteMarkedElements(Model& model, std::uint8_t flag, SettingsBlock* markers) {
    const int n = model.masses.count();
    // below[k]: how many deleted masses lie before position k.
    std::vector<int> below(static_cast<std::size_t>(n) + 1, 0);
    std::vector<bool> gone(static_cast<std::size_t>(n), false);
    for (int k = 0; k < n; ++k) {
        gone[static_cast<std::size_t>(k)] = model.masses[k].selected == flag;
        // With four masses of which only mass 1 goes, below is 0, 0, 1, 1, 1; a link end at 3 then
        // becomes 2.
        below[static_cast<std::size_t>(k) + 1] =
            below[static_cast<std::size_t>(k)] + (gone[static_cast<std::size_t>(k)] ? 1 : 0);
    }
    if (markers) {
        // Masses go one at a time from the front, each at its then current
        // position; the markers follow each step.
        auto indices = markers->markerIndices();
        int deleted = 0;
        for (int k = 0; k < n; ++k) {
            if (!gone[static_cast<std::size_t>(k)]) continue;
            // Deleting masses 1 and 3 gives positions 1 and 2, because the first removal has
            // already moved mass 3 down. A marker on 3 drops to 2 and then to 1, where old mass 2
            // now lies.
            const int position = k - deleted++;
            for (std::int32_t& m : indices)
                if (m >= position && m > 0) --m;
        }
        markers->setMarkerIndices(indices);
    }
    // Link ends outside the model are neither looked up nor renumbered; such a link stays unless
    // its other end or its own flag removes it.
    auto valid = [n](int end) { return end >= 0 && end < n; };
    RemoveIf(model.links, [&](const Link& l) {
        return (valid(l.massA) && gone[static_cast<std::size_t>(l.massA)]) ||
               (valid(l.massB) && gone[static_cast<std::size_t>(l.massB)]);
    });
    for (Link& l : model.links) {
        if (valid(l.massA))
            l.massA = static_cast<std::int16_t>(l.massA - below[static_cast<std::size_t>(l.massA)]);
        if (valid(l.massB))
            l.massB = static_cast<std::int16_t>(l.massB - below[static_cast<std::size_t>(l.massB)]);
    }
    RemoveIf(model.masses, [&](const Mass& m) { return m.selected == flag; });
    // The earlier pass took links that lost a mass; this one takes links whose own flag matches,
    // even between two masses that stay.
    RemoveIf(model.links, [&](const Link& l) { return l.selected == flag; });
    RemoveIf(model.texts, [&](const TextElement& t) { return t.selected == flag; });
}

void DeepCopy(const Model& source, Model& destination) {
    // CopyInto empties the destination first, so copying a model onto itself would lose its
    // contents.
    if (&source == &destination) return;
    CopyInto(source.masses, destination.masses);
    CopyInto(source.links, destination.links);
    CopyInto(source.texts, destination.texts);
    const int masses = destination.masses.count();
    // Mass indices are unchanged by the copy, so comparing with the new count is enough to find
    // links to masses that did not fit.
    RemoveIf(destination.links,
             [masses](const Link& l) { return l.massA >= masses || l.massB >= masses; });
}

SelectedMassSummary SummariseSelectedMasses(const Model& model) {
    SelectedMassSummary s;
    for (const Mass& m : model.masses) {
        if (!m.selected) continue;
        ++s.count;
        s.minX = std::min(s.minX, int{m.x});
        s.minY = std::min(s.minY, int{m.y});
    }
    return s;
}

} // namespace kymata
