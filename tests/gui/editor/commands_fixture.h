// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An editor window in a shown frame made by the shared fixture, with the
// player answered by the test as well.
#include "core/model/curve.h"
#include "core/model/link.h"
#include "core/model/mass.h"
#include "gui/audio/file_dialog.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/render_services.h"
#include "tests/support/frame_test.h"

#include <QFile>

#include <functional>
#include <string>
#include <vector>

namespace kymata::testing {

// What the player was given: the file and its bytes at that moment.
struct PlayedFile {
    std::string path;
    QByteArray bytes;
};

class CommandsTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        SetRenderPlayer([this](const std::string& path) {
            QFile file(QString::fromStdString(path));
            PlayedFile played{path, {}};
            if (file.open(QIODevice::ReadOnly)) played.bytes = file.readAll();
            plays.push_back(played);
            if (whilePlaying) whilePlaying();
            return playResult;
        });
        makeFrame().show();
        doc = frame->newDocument();
        ASSERT_NE(doc, nullptr);
    }

    void TearDown() override {
        FrameTest::TearDown();
        SetRenderPlayer({});
        SetConverterDialogRunner({});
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

    static QByteArray ReadFile(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    EditorWindow* doc = nullptr;
    std::vector<PlayedFile> plays;
    std::function<void()> whilePlaying;
    PlayResult playResult = kPlayOk;
};

} // namespace kymata::testing
