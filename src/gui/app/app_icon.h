// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's icon: the frame, the documents, the dialogs and the
// about box show it.
#include <QIcon>
#include <QPixmap>

namespace kymata {

// Resource path the drawn icon is looked up under.
inline constexpr const char* kProgramIconPath = ":/icons/icon_program.png";

// The icon from kProgramIconPath, or a small drawn stand-in when the resource is
// not compiled in (tests, or before the artwork exists).
QIcon ApplicationIcon();
// The same as a 32 x 32 pixmap for dialogs.
QPixmap ApplicationIconPixmap();

} // namespace kymata
