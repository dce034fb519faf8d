// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The menu bar as data: seven popups, their items in order, each with its
// command number. Building the Qt menus and testing them read the same table.
#include <span>

namespace kymata {

// One menu item; command 0 is a separator.
struct MenuItemSpec {
    int command;
    const char* text; // with '&' mnemonics and the "\t" key hint
    bool checked;     // checkable and checked at start
};

struct MenuSpec {
    const char* title;
    std::span<const MenuItemSpec> items;
};

// The seven popups in menu-bar order; index 5 is the window list.
std::span<const MenuSpec> MenuTable();

inline constexpr int kWindowMenuIndex = 5;

} // namespace kymata
