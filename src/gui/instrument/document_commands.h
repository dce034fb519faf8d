// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window that shows something of a document (its sound, its live play)
// passes a few of the document's commands on to it while it is active.
#include <span>

namespace kymata {

class EditorWindow;

// True when number is one of commands: it then goes to doc (if still there).
bool PassToDocument(EditorWindow* doc, std::span<const int> commands, int number);

} // namespace kymata
