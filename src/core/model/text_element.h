// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kymata {

// A free text label. The text is a fixed 81-byte field (Windows-1252 bytes,
// NUL-terminated); all 81 bytes are stored so a file re-saves byte for byte.
struct TextElement {
    static constexpr std::uint16_t kStreamType = 202;
    static constexpr int kStoredSize = 85;
    static constexpr int kTextBytes = 81;
    static constexpr int kMaxTextLength = 79; // what the text dialog admits

    std::int16_t x = 0; // top-left corner
    std::int16_t y = 0;
    std::array<char, kTextBytes> text{};
    std::uint8_t selected = 0; // not stored
    std::int16_t width = 0;    // extent measured at the last drawing, not stored
    std::int16_t height = 0;

    // The text up to its NUL.
    std::string textString() const;
    // Replaces the text; false (and nothing changes) when it does not fit the
    // field (more than 80 bytes).
    bool setText(std::string_view value);

    friend bool operator==(const TextElement&, const TextElement&) = default;
};

// New text element at (x, y) with the template text "Text".
TextElement NewTextElement(int x, int y);

// Duplicate keeps every stored field and the selection; the measured extent is
// zero until the copy is drawn.
TextElement Duplicate(const TextElement& text);

} // namespace kymata
