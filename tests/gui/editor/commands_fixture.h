#pragma once
// An editor window in a frame, in a fresh temporary working directory (the
// render writes KYMTEMP.* there), with message boxes, file dialogs and the
// player answered by the test.
#include "core/model/curve.h"
#include "core/model/link.h"
#include "core/model/mass.h"
#include "gui/app/app_state.h"
#include "gui/app/main_window.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/render_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kymata::test {

struct ShownBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
};

// What the player was given: the file and its bytes at that moment.
struct PlayedFile {
    std::string path;
    QByteArray bytes;
};

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        SetMessageBoxHandler([this](QWidget*, const QString& text, const QString& caption,
                                    QMessageBox::Icon icon, QMessageBox::StandardButtons) {
            boxes.push_back({text, caption, icon});
            return QMessageBox::Ok;
        });
        SetFileDialogRunner([this](QWidget*, int templateId, QString& path) {
            dialogs.push_back({templateId, path});
            if (dialogAnswers.empty()) return 2;
            QString answer = dialogAnswers.front();
            dialogAnswers.pop_front();
            if (answer.isEmpty()) return 2;
            path = answer;
            return 1;
        });
        SetRenderPlayer([this](const std::string& path) {
            QFile file(QString::fromStdString(path));
            PlayedFile played{path, {}};
            if (file.open(QIODevice::ReadOnly)) played.bytes = file.readAll();
            plays.push_back(played);
            if (whilePlaying) whilePlaying();
            return playResult;
        });
        App().dspPresent = false;
        App().busyRendering = false;
        frame = std::make_unique<MainWindow>();
        frame->show();
        doc = frame->newDocument();
        ASSERT_NE(doc, nullptr);
    }

    void TearDown() override {
        frame.reset();
        SetRenderPlayer({});
        SetConverterDialogRunner({});
        SetMessageBoxHandler({});
        SetFileDialogRunner({});
        App().dspPresent = false;
        App().busyRendering = false;
        QDir::setCurrent(oldDir_);
    }

    // Two free masses on a spring tied to a fixed one; the outputs on mass 1.
    // At fs 20000 Hz and 0.1 s the run has 2000 samples.
    void AddModel() {
        Model& m = doc->model();
        m.masses.insert(NewMass(36, 36, true));
        Mass a = NewMass(84, 36, false);
        a.z0 = 2.5;
        m.masses.insert(a);
        m.masses.insert(NewMass(132, 36, false));
        m.links.insert(NewLink(0, 1, doc->settings().defaultCurve));
        m.links.insert(NewLink(1, 2, doc->settings().defaultCurve));
        doc->settings().outputLeft = 1;
        doc->settings().outputRight = 2;
        doc->settings().renderOptions.sampleRate = 20000;
        doc->settings().renderOptions.renderLength = 0.1;
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    static QByteArray ReadFile(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    std::unique_ptr<MainWindow> frame;
    EditorWindow* doc = nullptr;
    std::vector<ShownBox> boxes;
    std::vector<std::pair<int, QString>> dialogs; // template, preset
    std::deque<QString> dialogAnswers;            // an empty string cancels
    std::vector<PlayedFile> plays;
    std::function<void()> whilePlaying;
    int playResult = 0;

private:
    QTemporaryDir dir_;
    QString oldDir_;
};

} // namespace kymata::test
