// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shell's suites: a frame (not shown) made by the shared fixture, and a
// child that records the commands it is offered.
#include "gui/app/child_window.h"
#include "gui/app/main_window.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"
#include "gui/editor/editor_window.h"
#include "tests/support/frame_test.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <vector>

namespace kymata::testing {

// A child that records the commands it is offered.
class RecordingChild : public QWidget, public ChildWindow {
public:
    explicit RecordingChild(bool takes = true) : takes_(takes) {}
    bool handleCommand(int number) override {
        commands.push_back(number);
        return takes_;
    }
    bool canClose() override { return true; }
    void childActivated() override {}
    void approveClose() override {}
    std::vector<int> commands;

private:
    bool takes_;
};

class ShellTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        makeFrame();
    }

    QList<QMdiSubWindow*> windows() const { return frame->mdiArea()->subWindowList(); }
    EditorWindow* activeDocument() const {
        return dynamic_cast<EditorWindow*>(frame->activeChildWidget());
    }
    // The templates of the file dialogs shown, in order.
    std::vector<int> dialogTemplates() const {
        std::vector<int> templates;
        for (const auto& dialog : dialogs)
            templates.push_back(dialog.first);
        return templates;
    }
};

} // namespace kymata::testing
