#pragma once
// A frame with one document holding a small plucked network, in a temporary
// working folder, with message boxes and the player answered by the test.
#include "core/model/link.h"
#include "core/model/mass.h"
#include "gui/app/app_state.h"
#include "gui/app/main_window.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/render_services.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kymata::test {

struct Box {
    QString text;
    QString caption;
    QMessageBox::StandardButtons buttons;
};

class LiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(dir.path());
        SetMessageBoxHandler([this](QWidget*, const QString& text, const QString& caption,
                                    QMessageBox::Icon, QMessageBox::StandardButtons buttons) {
            boxes.push_back({text, caption, buttons});
            if (answers.empty()) return QMessageBox::Ok;
            const QMessageBox::StandardButton a = answers.front();
            answers.pop_front();
            return a;
        });
        SetRenderPlayer([this](const std::string& path) {
            plays.push_back(path);
            return 0;
        });
        SetFileDialogRunner([this](QWidget*, int, QString& path) {
            if (fileAnswer.isEmpty()) return 2;
            path = fileAnswer;
            return 1;
        });
        App().busyRendering = false;
        frame = std::make_unique<MainWindow>();
        frame->show();
        doc = frame->newDocument();
        ASSERT_NE(doc, nullptr);
    }

    void TearDown() override {
        frame.reset();
        SetRenderPlayer({});
        SetMessageBoxHandler({});
        SetFileDialogRunner({});
        App().busyRendering = false;
        QDir::setCurrent(oldDir_);
    }

    // Two free masses between two fixed ones on three equal springs, the first
    // plucked and heard on both sides: two modes, at sqrt(k/m) and sqrt(3k/m).
    void AddTwoMassString(double stiffness = 0.3) {
        Model& m = doc->model();
        m.masses.insert(NewMass(36, 36, true));
        Mass a = NewMass(84, 36, false);
        a.z0 = 2.0;
        m.masses.insert(a);
        m.masses.insert(NewMass(132, 36, false));
        m.masses.insert(NewMass(180, 36, true));
        for (int i = 0; i < 3; ++i) {
            Link l = NewLink(i, i + 1, doc->settings().defaultCurve);
            l.stiffness = stiffness;
            l.damping = 10.0;
            m.links.insert(l);
        }
        doc->settings().outputLeft = 1;
        doc->settings().outputRight = 2;
        doc->settings().renderOptions.sampleRate = 44100;
        doc->settings().renderOptions.renderLength = 0.5;
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> frame;
    EditorWindow* doc = nullptr;
    std::vector<Box> boxes;
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<std::string> plays;
    QString fileAnswer; // the file dialog's choice; empty cancels it

private:
    QString oldDir_;
};

} // namespace kymata::test
