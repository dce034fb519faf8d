// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/clipboard.h"

#include "core/editor/selection.h"

#include <algorithm>
#include <limits>

namespace kymata {

namespace {

// Coordinates saturate at the 16-bit range instead of wrapping round.
std::int16_t Shifted(std::int16_t v, int by) {
    // The sum is formed in int, so it can pass the 16-bit range before it is clamped: 32760 + 48 =
    // 32808 becomes 32767.
    const int shifted = std::clamp(int{v} + by, int{std::numeric_limits<std::int16_t>::min()},
                                   int{std::numeric_limits<std::int16_t>::max()});
    return static_cast<std::int16_t>(shifted);
}

} // namespace

// Copies the whole model, then deletes the elements whose selected flag is 0, which leaves the
// selection. No settings block is passed, as the clipboard has no markers to renumber.
void Clipboard::copySelection(const Model& source) {
    DeepCopy(source, model_);
    DeleteMarkedElements(model_, 0, nullptr);
}

bool Clipboard::fitsInto(const Model& target, std::string* error) const {
    // Never negative, so an empty clipboard always fits, even into a full collection.
    const int room = std::max(0, target.masses.maxCount() - target.masses.count());
    if (model_.masses.count() <= room) return true;
    if (error)
        *error = "The clipboard holds " + std::to_string(model_.masses.count()) +
                 " masses, but this model can take only " + std::to_string(room) +
                 " more (at most " + std::to_string(target.masses.maxCount()) + ").";
    return false;
}

void Clipboard::pasteInto(Model& target, int offset) const {
    // Must be read before the masses go in, because it is the index the first pasted mass will
    // get. With 5 masses in target, a clipboard link from 0 to 2 becomes 5 to 7.
    const int n = target.masses.count();
    for (Link link : model_.links) {
        link.massA = static_cast<std::int16_t>(link.massA + n);
        link.massB = static_cast<std::int16_t>(link.massB + n);
        link.selected = 1;
        target.links.insert(link);
    }
    for (Mass mass : model_.masses) {
        mass.x = Shifted(mass.x, offset);
        mass.y = Shifted(mass.y, offset);
        mass.selected = 1;
        target.masses.insert(mass);
    }
    for (const TextElement& text : model_.texts) {
        TextElement copy = Duplicate(text);
        copy.x = Shifted(copy.x, offset);
        copy.y = Shifted(copy.y, offset);
        copy.selected = 1;
        target.texts.insert(copy);
    }
}

} // namespace kymata
