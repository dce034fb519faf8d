#pragma once
// Model files keep their texts as Windows-1252 bytes; the interface shows Unicode.
#include <QString>
#include <string>
#include <string_view>

namespace kymata {

QString FromCp1252(std::string_view bytes);
// Characters without a Windows-1252 code become '?'.
std::string ToCp1252(const QString& text);

} // namespace kymata
