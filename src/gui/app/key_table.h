// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The accelerator table TASTEN: which keys send which command. Several keys
// can send one command (Tab and Ctrl+I both open Info, as in the original
// table where Tab is the control character of Ctrl+I).
#include <QKeySequence>

#include <span>

namespace kymata {

struct KeySpec {
    int command;
    QKeyCombination key;
};

// Every accelerator in table order.
std::span<const KeySpec> KeyTable();

} // namespace kymata
