// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Model files keep their texts as Windows-1252 bytes; the interface shows
// Unicode. Both directions use the core's table, so a text survives any number
// of round trips through a dialog.
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace kymata {

// Every byte has a character (the five bytes the code page leaves undefined
// show as the C1 controls of the same number).
QString FromCp1252(std::string_view bytes);
// Nothing when text holds a character Windows-1252 has no byte for: such a
// text is refused, never stored with a stand-in character.
std::optional<std::string> ToCp1252(const QString& text);

} // namespace kymata
