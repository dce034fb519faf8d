// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The set-up every suite with a main window shares: a fresh temporary working
// directory made current for the test (renders write KYMTEMP.* there), every
// message box and file dialog answered by the test, the program's flags clear.
// SetUp makes no window: makeFrame() does, once the suite has prepared what
// the frame finds at its start (a DSP backend, say).
#include "gui/app/app_state.h"
#include "gui/app/main_window.h"

#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace kymata::testing {

// One message box that came up.
struct ShownBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    // The frame goes first, then the answers and the working directory.
    void TearDown() override;

    // A new main window (not shown) in frame.
    MainWindow& makeFrame();
    // name in the test's working directory.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Handles what is pending, deferred deletions included.
    static void settle();

    std::unique_ptr<MainWindow> frame;
    // Message boxes, in order; each is answered by the next of answers, or by
    // defaultAnswer when none is left.
    std::vector<ShownBox> boxes;
    std::deque<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton defaultAnswer = QMessageBox::Ok;
    // File dialogs (template and preset), in order; each takes the next of
    // dialogAnswers as the chosen path, and an empty one or none cancels.
    std::vector<std::pair<int, QString>> dialogs;
    std::deque<QString> dialogAnswers;

private:
    QTemporaryDir dir_;
    QString oldDir_;
};

} // namespace kymata::testing
