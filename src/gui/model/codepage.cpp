// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/model/codepage.h"

#include "core/model/cp1252.h"

namespace kymata {

QString FromCp1252(std::string_view bytes) {
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

std::optional<std::string> ToCp1252(const QString& text) {
    // A lone surrogate becomes a replacement character here, which the code
    // page cannot store either.
    std::string bytes;
    if (!Utf8ToCp1252(text.toStdString(), &bytes)) return std::nullopt;
    return bytes;
}

} // namespace kymata
