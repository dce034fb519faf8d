// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/document_commands.h"

#include "gui/editor/editor_window.h"

#include <algorithm>

namespace kymata {

// Forwards a listed command to the document's window, and returns true for a listed number even
// when doc is null.
bool PassToDocument(EditorWindow* doc, std::span<const int> commands, int number) {
    if (std::find(commands.begin(), commands.end(), number) == commands.end()) return false;
    if (doc) doc->handleCommand(number);
    return true;
}

} // namespace kymata
