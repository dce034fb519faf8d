// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs tell about numbers they clamp or drop in a message box; a test
// of this suite that does not look at it has it answered at once.
#include "gui/app/message_box.h"

#include <gtest/gtest.h>

namespace kymata {
namespace {

class AnsweredBoxes : public ::testing::Environment {
public:
    void SetUp() override {
        SetMessageBoxHandler([](QWidget*, const QString&, const QString&, QMessageBox::Icon,
                                QMessageBox::StandardButtons) { return QMessageBox::Ok; });
    }
    void TearDown() override { SetMessageBoxHandler({}); }
};

[[maybe_unused]] ::testing::Environment* const kAnsweredBoxes =
    ::testing::AddGlobalTestEnvironment(new AnsweredBoxes);

} // namespace
} // namespace kymata
