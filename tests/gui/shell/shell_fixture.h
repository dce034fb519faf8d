#pragma once
// A frame in a fresh temporary directory, with every message box and file
// dialog answered by the test.
#include "gui/app/app_state.h"
#include "gui/app/child_window.h"
#include "gui/app/message_box.h"
#include "gui/app/main_window.h"
#include "gui/audio/file_dialog.h"
#include "gui/editor/editor_window.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace kymata::test {

struct ShownBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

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

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        SetMessageBoxHandler([this](QWidget*, const QString& text, const QString& caption,
                                    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
            boxes.push_back({text, caption, icon, buttons});
            if (answers.empty()) return QMessageBox::Ok;
            QMessageBox::StandardButton a = answers.front();
            answers.pop_front();
            return a;
        });
        SetFileDialogRunner([this](QWidget*, int templateId, QString& path) {
            dialogTemplates.push_back(templateId);
            if (dialogAnswers.empty()) return 2;
            QString answer = dialogAnswers.front();
            dialogAnswers.pop_front();
            if (answer.isEmpty()) return 2;
            path = answer;
            return 1;
        });
        App().dspPresent = false;
        App().busyRendering = false;
        frame = std::make_unique<MainWindow>();
    }
    void TearDown() override {
        frame.reset();
        SetMessageBoxHandler({});
        SetFileDialogRunner({});
        QDir::setCurrent(oldDir_);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QList<QMdiSubWindow*> windows() const { return frame->mdiArea()->subWindowList(); }
    EditorWindow* activeDocument() const { return dynamic_cast<EditorWindow*>(frame->activeChildWidget()); }
    void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<MainWindow> frame;
    std::vector<ShownBox> boxes;
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<int> dialogTemplates;
    std::deque<QString> dialogAnswers; // an empty string cancels
    QTemporaryDir dir_;

private:
    QString oldDir_;
};

} // namespace kymata::test
