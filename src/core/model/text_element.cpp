// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/text_element.h"

#include <algorithm>
#include <cstring>

namespace kymata {

// Reads and writes the label's fixed text field and makes new or copied labels. A field without a
// NUL is read to its full 81 bytes.
std::string TextElement::textString() const {
    auto end = std::find(text.begin(), text.end(), '\0');
    return std::string(text.begin(), end);
}

bool TextElement::setText(std::string_view value) {
    if (value.size() >= text.size()) return false;
    // Supplies the terminator and clears leftovers of a longer text, which would otherwise be
    // stored and compared by operator==.
    text.fill('\0');
    std::copy(value.begin(), value.end(), text.begin());
    return true;
}

TextElement NewTextElement(int x, int y) {
    TextElement t;
    t.x = static_cast<std::int16_t>(x);
    t.y = static_cast<std::int16_t>(y);
    t.setText("Text");
    return t;
}

TextElement Duplicate(const TextElement& source) {
    TextElement copy = source;
    copy.width = 0;
    copy.height = 0;
    return copy;
}

} // namespace kymata
