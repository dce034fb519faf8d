// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's selection, clipboard, undo and generator commands. Each
// calls one document operation, then repaints and shows the new flags.
#include "gui/app/command_ids.h"
#include "gui/app/message_box.h"
#include "gui/audio/input_dialog.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/tools/tool_dispatcher.h"
#include "gui/editor/tools/tool_support.h"

#include <algorithm>
#include <optional>
#include <string>

namespace kymata {

namespace {

constexpr int kRandomMassPreset = 10;
constexpr int kRandomMassLimit = 999999;

// The commands that add, remove or renumber elements.
bool ChangesElements(int number) {
    using namespace cmd;
    switch (number) {
    case kClear:
    case kClearKey:
    case kCut:
    case kPaste:
    case kUndo:
    case kRedo:
    case kCube:
    case kMakeRectangle:
    case kString:
    case kMakeLine:
    case kPlate:
    case kRandomMass:
        return true;
    default:
        return false;
    }
}

} // namespace

bool EditorWindow::handleEditCommand(int number) {
    using namespace cmd;
    // A key can reach here while the mouse button is held; a link being drawn
    // must not end on masses that were renumbered meanwhile.
    if (ChangesElements(number)) tools_->cancelGesture(*this);
    switch (number) {
    case kSelectAll:
    case kSelectMasses:
    case kSelectLinks:
    case kSelectTexts:
        // Choosing by kind is no change of the document.
        document_.selectByKind(number == kSelectAll || number == kSelectMasses,
                               number == kSelectAll || number == kSelectLinks,
                               number == kSelectAll || number == kSelectTexts);
        viewport()->update();
        selectTool(kToolSelect);
        return true;
    case kClear:
    case kClearKey:
        document_.clear();
        documentChanged(true);
        return true;
    case kCopy:
        document_.copy(clipboard());
        viewport()->update();
        return true;
    case kCut:
        document_.cut(clipboard());
        documentChanged(true);
        return true;
    case kPaste: {
        std::string error;
        if (!document_.paste(clipboard(), &error)) {
            // Nothing is pasted rather than links that name missing masses.
            ShowMessageBox(
                this, QStringLiteral("Nothing was pasted.\n%1").arg(QString::fromStdString(error)),
                QStringLiteral("Paste"), QMessageBox::Warning);
            return true;
        }
        selectTool(kToolSelect);
        documentChanged(true);
        return true;
    }
    case kUndo:
        if (document_.undo()) documentChanged(true);
        applyMenuStates();
        return true;
    case kRedo:
        if (document_.redo()) documentChanged(true);
        applyMenuStates();
        return true;
    case kCube:
        document_.makeCube();
        documentChanged(true);
        return true;
    case kMakeRectangle:
        document_.makeRectangle();
        documentChanged(true);
        return true;
    case kString:
        document_.makeString();
        documentChanged(true);
        return true;
    case kMakeLine:
        document_.makeLine();
        documentChanged(true);
        return true;
    case kPlate:
        document_.makePlate();
        documentChanged(true);
        return true;
    case kRandomMass: {
        int amount = kRandomMassPreset;
        std::optional<int> confirmed;
        if (AskInteger(this, QStringLiteral("+/- kg*1e-9:"), amount) == 1) {
            confirmed = std::clamp(amount, 0, kRandomMassLimit);
            if (*confirmed != amount)
                ShowMessageBox(this,
                               QStringLiteral("+/- kg*1e-9: %1 is out of range: %2 is taken.")
                                   .arg(amount)
                                   .arg(*confirmed),
                               QStringLiteral("Input"), QMessageBox::Information);
        }
        // A cancelled dialog still counts as a change, as every command here.
        document_.randomizeMasses(confirmed);
        documentChanged(true);
        return true;
    }
    default:
        return false;
    }
}

} // namespace kymata
