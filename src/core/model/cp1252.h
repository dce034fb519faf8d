// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts in model files are Windows-1252 bytes. These convert them to and from
// UTF-8 without Qt, for the JSON form and the command line.
#include <string>
#include <string_view>

namespace kymata {

// Every byte has a character: the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same number, so
// any byte string survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// False (and *out unchanged) when utf8 is not valid UTF-8 or holds a character
// Windows-1252 has no byte for.
bool Utf8ToCp1252(std::string_view utf8, std::string* out);

} // namespace kymata
