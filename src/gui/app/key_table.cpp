// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/key_table.h"

#include "gui/app/command_ids.h"

namespace kymata {

namespace {

using namespace cmd;

constexpr auto kCtrl = Qt::ControlModifier;

// The original table mixed character and virtual-key entries. A character
// entry matched the control character, so Ctrl+I (character 9) was also the Tab
// key; Ctrl+M (character 13) was not Return, because the virtual-key entry for
// Return came first and took the key.
const KeySpec kKeys[] = {
    {kNew, kCtrl | Qt::Key_N},
    {kOpen, kCtrl | Qt::Key_O},
    {kSave, kCtrl | Qt::Key_S},
    {kUndo, kCtrl | Qt::Key_Z},
    {kCut, kCtrl | Qt::Key_X},
    {kCopy, kCtrl | Qt::Key_C},
    {kPaste, kCtrl | Qt::Key_V},
    {kClear, QKeyCombination(Qt::Key_Delete)},
    {kClearKey, Qt::AltModifier | Qt::Key_Backspace},
    {kSelectAll, kCtrl | Qt::Key_A},
    {kSelectMasses, kCtrl | Qt::Key_M},
    {kSelectLinks, kCtrl | Qt::Key_L},
    {kSelectTexts, kCtrl | Qt::Key_T},
    {kDefaultGraph, kCtrl | Qt::Key_B},
    {kInfo, kCtrl | Qt::Key_I},
    {kInfo, QKeyCombination(Qt::Key_Tab)},
    {kRenderDsp, QKeyCombination(Qt::Key_Space)},
    {kRenderRam, QKeyCombination(Qt::Key_Return)},
    {kRenderRam, QKeyCombination(Qt::Key_Enter)}, // the keypad's Enter is Return too
    {kRender3dView, kCtrl | Qt::Key_Space},
    {kInstrument, kCtrl | Qt::Key_K},
    {kRenderOptions, kCtrl | Qt::Key_R},
    {kSnapToGrid, kCtrl | Qt::Key_G},
    {kShowF0, kCtrl | Qt::Key_F},
    {kAnimate3d, QKeyCombination(Qt::Key_F5)},
    {kShowMasses3d, QKeyCombination(Qt::Key_F6)},
    {kShowData3d, QKeyCombination(Qt::Key_F7)},
    {kAutoZoom3d, QKeyCombination(Qt::Key_F8)},
    {kHelpContents, QKeyCombination(Qt::Key_F1)},
    {kHelpContentsGerman, kCtrl | Qt::Key_F1},
    // Keys today's users expect, on keys the table above leaves free.
    {kSaveAs, kCtrl | Qt::ShiftModifier | Qt::Key_S},
    {kRedo, kCtrl | Qt::ShiftModifier | Qt::Key_Z},
    {kRedo, kCtrl | Qt::Key_Y},
    {kRenderDisk, kCtrl | Qt::Key_D},
    {kCloseWindow, kCtrl | Qt::Key_F4},
};

} // namespace

std::span<const KeySpec> KeyTable() {
    return kKeys;
}

} // namespace kymata
