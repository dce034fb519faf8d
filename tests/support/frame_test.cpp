// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/frame_test.h"

#include "gui/app/app_state.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"

#include <QApplication>
#include <QDir>

namespace kymata::testing {

void FrameTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    oldDir_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    // Both handlers capture this fixture, so TearDown has to take them out before it is destroyed.
    SetMessageBoxHandler([this](QWidget*, const QString& text, const QString& caption,
                                QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
        boxes.push_back({text, caption, icon, buttons});
        if (answers.empty()) return defaultAnswer;
        const QMessageBox::StandardButton answer = answers.front();
        answers.pop_front();
        return answer;
    });
    SetFileDialogRunner([this](QWidget*, int templateId, QString& chosen) {
        // Records the preset path before an answer overwrites chosen. A return of 2 stands for a
        // cancelled dialog and leaves chosen as it was.
        dialogs.emplace_back(templateId, chosen);
        if (dialogAnswers.empty()) return 2;
        const QString answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        if (answer.isEmpty()) return 2;
        chosen = answer;
        return 1;
    });
    App().dspPresent = false;
    App().busyRendering = false;
}

void FrameTest::TearDown() {
    // The window is destroyed while the handlers are still in place, so a box raised on closing is
    // still recorded and answered.
    frame.reset();
    SetMessageBoxHandler({});
    SetFileDialogRunner({});
    App().dspPresent = false;
    App().busyRendering = false;
    QDir::setCurrent(oldDir_);
}

MainWindow& FrameTest::makeFrame() {
    // The new window is constructed before the assignment destroys any earlier one, so a second
    // call has both alive for a moment.
    frame = std::make_unique<MainWindow>();
    return *frame;
}

void FrameTest::settle() {
    // Handling one event can post another, hence several rounds. Deletions asked for with
    // deleteLater() can stay queued through processEvents, so they are sent explicitly afterwards.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kymata::testing
